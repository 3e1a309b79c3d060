// The console on POSIX systems: standard output buffered when redirected, written at once on
// a device, and the user break (SIGINT, SIGQUIT) that writes the buffer out and ends with 255;
// and the refresh's report lines on standard error.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/platform_posix.h"

namespace os {
namespace {

constexpr std::size_t kConsoleBufferSize = 16384;
char g_consoleBuffer[kConsoleBufferSize];
volatile sig_atomic_t g_consoleBuffered = 0;  // bytes waiting in the buffer
bool g_consoleIsDevice = true;

// The user break: the console's buffered text goes out, then the process ends with 255.
// Only async-signal-safe calls here.
extern "C" void OnUserBreak(int) {
    std::size_t left = static_cast<std::size_t>(g_consoleBuffered);
    const char* at = g_consoleBuffer;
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

std::uint16_t ConsoleWrite(std::string_view bytes) {
    if (g_consoleIsDevice) return WriteAll(STDOUT_FILENO, bytes.data(), bytes.size());
    if (static_cast<std::size_t>(g_consoleBuffered) + bytes.size() > kConsoleBufferSize) {
        if (std::uint16_t error = ConsoleFlush()) return error;
        if (bytes.size() > kConsoleBufferSize) return WriteAll(STDOUT_FILENO, bytes.data(), bytes.size());
    }
    std::size_t at = static_cast<std::size_t>(g_consoleBuffered);
    std::memcpy(g_consoleBuffer + at, bytes.data(), bytes.size());
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_consoleBuffered = static_cast<sig_atomic_t>(at + bytes.size());
    return 0;
}

std::uint16_t ConsoleFlush() {
    BlockBreaks(true);
    std::uint16_t error = WriteAll(STDOUT_FILENO, g_consoleBuffer, static_cast<std::size_t>(g_consoleBuffered));
    g_consoleBuffered = 0;
    BlockBreaks(false);
    return error;
}

std::uint16_t ConsoleWriteDirect(std::string_view bytes) { return WriteAll(STDOUT_FILENO, bytes.data(), bytes.size()); }

void ReportLine(std::string_view line) {
    std::string text(line);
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
