// The console on Windows: whether standard output is a device, the write to it, and the user
// break (Ctrl-C, Ctrl-Break) that writes the buffer out and ends with 255; and the refresh's
// report lines on standard error.
#include <cstdio>
#include <string>

#include "platform/console_buffer.h"
#include "platform/platform_win32.h"

namespace os {
namespace {

bool g_consoleIsDevice = true;
HANDLE g_stdout = nullptr;
// The break handler runs on a thread of its own: it waits while the buffer is written out.
SRWLOCK g_consoleLock = SRWLOCK_INIT;
bool g_reportTimed = false;  // each report line begins with the local time (TimeReportLines)

// Now, local, as a report line begins with it: "2027-01-03 23:55:01 ".
std::string LocalTimeStamp() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u ", now.wYear, now.wMonth,
                                     now.wDay, now.wHour, now.wMinute, now.wSecond);
    return std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// The user break (Ctrl-C, Ctrl-Break): the console's buffered text goes out, then the
// process ends with 255. Other console events take their usual course.
BOOL WINAPI OnUserBreak(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    AcquireSRWLockExclusive(&g_consoleLock);
    std::string_view pending = PendingConsoleText();
    WriteAll(g_stdout, pending.data(), pending.size());
    TerminateProcess(GetCurrentProcess(), 255);
    return TRUE;
}

}  // namespace

void StartConsole() {
    g_stdout = GetStdHandle(STD_OUTPUT_HANDLE);
    // A console or another character device gets each write at once. A standard output that
    // cannot be written counts as one too, so that its first write fails, before anything is
    // created: a missing handle, or a file that takes no write (a zero-byte write tells; it
    // is what Wine hands over for a closed descriptor).
    SetLastError(NO_ERROR);
    DWORD type = GetFileType(g_stdout);
    bool unusable = type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR;
    DWORD none = 0;
    if (type == FILE_TYPE_DISK && !WriteFile(g_stdout, "", 0, &none, nullptr)) unusable = true;
    g_consoleIsDevice = type == FILE_TYPE_CHAR || unusable;
    SetConsoleCtrlHandler(OnUserBreak, TRUE);
}

bool ConsoleIsDevice() { return g_consoleIsDevice; }

std::uint16_t WriteStandardOutput(const char* data, std::size_t size) { return WriteAll(g_stdout, data, size); }

void HoldUserBreak() { AcquireSRWLockExclusive(&g_consoleLock); }

void LetUserBreakIn() { ReleaseSRWLockExclusive(&g_consoleLock); }

// Windows has no journal: every line is timed.
void TimeReportLines() { g_reportTimed = true; }

void ReportLine(std::string_view line) {
    std::string text = (g_reportTimed ? LocalTimeStamp() : std::string()) + ReportText(line);
    text += "\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace os
