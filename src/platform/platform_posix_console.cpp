// The console on POSIX systems: whether standard output is a device, the write to it, and the
// user break (SIGINT, SIGQUIT) that writes the buffer out and ends with 255; and the
// refresh's report lines on standard error.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/console_buffer.h"
#include "platform/platform_posix.h"

namespace os {
namespace {

bool g_consoleIsDevice = true;
bool g_reportTimed = false;  // each report line begins with the local time (TimeReportLines)

// Now, local, as a report line begins with it: "2027-01-03 23:55:01 ".
std::string LocalTimeStamp() {
    time_t now = time(nullptr);
    struct tm local;
    std::memset(&local, 0, sizeof local);
    localtime_r(&now, &local);
    char text[32];
    return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S ", &local));
}

// The user break: the console's buffered text goes out, then the process ends with 255.
// Only async-signal-safe calls here.
extern "C" void OnUserBreak(int) {
    std::string_view pending = PendingConsoleText();
    const char* at = pending.data();
    std::size_t left = pending.size();
    while (left > 0) {
        ssize_t n = write(STDOUT_FILENO, at, left);
        if (n <= 0) break;
        at += n;
        left -= static_cast<std::size_t>(n);
    }
    _exit(255);
}

void BlockBreaks(bool block) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGQUIT);
    sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

}  // namespace

void StartConsole() {
    // A closed standard descriptor would be taken by the first file opened, and console
    // text would land in a host file. Hold each closed one with /dev/null opened for
    // reading, so writes to a closed standard output still fail (EBADF).
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            int held = open("/dev/null", O_RDONLY);
            if (held != fd && held >= 0) close(held);
        }
    }
    struct stat st;
    g_consoleIsDevice = isatty(STDOUT_FILENO) || (fstat(STDOUT_FILENO, &st) == 0 && S_ISCHR(st.st_mode));

    struct sigaction onBreak;
    std::memset(&onBreak, 0, sizeof onBreak);
    onBreak.sa_handler = OnUserBreak;
    sigemptyset(&onBreak.sa_mask);
    sigaddset(&onBreak.sa_mask, SIGINT);
    sigaddset(&onBreak.sa_mask, SIGQUIT);
    sigaction(SIGINT, &onBreak, nullptr);
    sigaction(SIGQUIT, &onBreak, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

bool ConsoleIsDevice() { return g_consoleIsDevice; }

std::uint16_t WriteStandardOutput(const char* data, std::size_t size) { return WriteAll(STDOUT_FILENO, data, size); }

void HoldUserBreak() { BlockBreaks(true); }

void LetUserBreakIn() { BlockBreaks(false); }

void TimeReportLines() {
    // systemd's journal times every line itself; JOURNAL_STREAM names the stream it reads.
    struct stat st;
    g_reportTimed =
        !(fstat(STDERR_FILENO, &st) == 0 &&
          EnvironmentValue("JOURNAL_STREAM") == std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino));
}

void ReportLine(std::string_view line) {
    std::string text = (g_reportTimed ? LocalTimeStamp() : std::string()) + ReportText(line);
    text += '\n';
    const char* at = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = write(STDERR_FILENO, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // nowhere to report to: the exit status still tells
        at += n;
        left -= static_cast<std::size_t>(n);
    }
}

}  // namespace os
