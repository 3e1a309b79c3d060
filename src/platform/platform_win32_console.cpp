// The console on Windows: standard output buffered when redirected, written at once on a
// device, and the user break (Ctrl-C, Ctrl-Break) that writes the buffer out and ends with 255;
// and the refresh's report lines on standard error.
#include <cstring>
#include <string>

#include "platform/platform_win32.h"

namespace os {
namespace {

constexpr std::size_t kConsoleBufferSize = 16384;
char g_consoleBuffer[kConsoleBufferSize];
std::size_t g_consoleBuffered = 0;  // bytes waiting in the buffer
bool g_consoleIsDevice = true;
HANDLE g_stdout = nullptr;
// The break handler runs on a thread of its own: it and the buffer's users take turns.
SRWLOCK g_consoleLock = SRWLOCK_INIT;

std::uint16_t FlushLocked() {
    std::uint16_t error = WriteAll(g_stdout, g_consoleBuffer, g_consoleBuffered);
    g_consoleBuffered = 0;
    return error;
}

// The user break (Ctrl-C, Ctrl-Break): the console's buffered text goes out, then the
// process ends with 255. Other console events take their usual course.
BOOL WINAPI OnUserBreak(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    AcquireSRWLockExclusive(&g_consoleLock);
    FlushLocked();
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

std::uint16_t ConsoleWrite(std::string_view bytes) {
    if (g_consoleIsDevice) return WriteAll(g_stdout, bytes.data(), bytes.size());
    AcquireSRWLockExclusive(&g_consoleLock);
    std::uint16_t error = 0;
    if (g_consoleBuffered + bytes.size() > kConsoleBufferSize) error = FlushLocked();
    if (error == 0 && bytes.size() > kConsoleBufferSize) {
        error = WriteAll(g_stdout, bytes.data(), bytes.size());
    } else if (error == 0) {
        std::memcpy(g_consoleBuffer + g_consoleBuffered, bytes.data(), bytes.size());
        g_consoleBuffered += bytes.size();
    }
    ReleaseSRWLockExclusive(&g_consoleLock);
    return error;
}

std::uint16_t ConsoleFlush() {
    AcquireSRWLockExclusive(&g_consoleLock);
    std::uint16_t error = FlushLocked();
    ReleaseSRWLockExclusive(&g_consoleLock);
    return error;
}

std::uint16_t ConsoleWriteDirect(std::string_view bytes) { return WriteAll(g_stdout, bytes.data(), bytes.size()); }

void ReportLine(std::string_view line) {
    std::string text(line);
    text += "\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace os
