// The platform seam on Windows (a native console program).
//
// Backslashes, drive letters and case-blind names are native here, so a DOS name needs
// only its drive letter mapped through GLIMLIST_DRIVE_<X>. Names, the command line and
// the environment are the host's DOS code-page bytes: they cross into the wide-character
// API through the OEM code page, never the ANSI one.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "platform/dos_names.h"
#include "platform/platform.h"
#include "platform/win32_shared.h"

namespace os {
namespace {

// ---- error numbers ----------------------------------------------------------------------

constexpr std::uint16_t kAccessDenied = 5;
constexpr std::uint16_t kDiskFull = 101;
constexpr std::uint16_t kGeneralFailure = 162;

// The DOS error number for a GetLastError code: the DOS-numbered codes below 150 stay as
// they are, the device errors 19-31 (write-protect, not ready, ..., general failure) take
// the critical-error numbers 150-162, a full disk is 101 and anything else a general failure.
std::uint16_t DosError(DWORD code) {
    if (code == ERROR_HANDLE_DISK_FULL || code == ERROR_DISK_FULL) return kDiskFull;
    if (code >= ERROR_WRITE_PROTECT && code <= ERROR_GEN_FAILURE) {
        return static_cast<std::uint16_t>(150 + (code - ERROR_WRITE_PROTECT));
    }
    if (code > 0 && code < 150) return static_cast<std::uint16_t>(code);
    return kGeneralFailure;
}

std::uint16_t LastDosError() { return DosError(GetLastError()); }

// ---- code pages -------------------------------------------------------------------------

std::wstring Wide(std::string_view oem) {
    if (oem.empty()) return {};
    int size = static_cast<int>(oem.size());
    int n = MultiByteToWideChar(CP_OEMCP, 0, oem.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_OEMCP, 0, oem.data(), size, wide.data(), n);
    return wide;
}

std::string Oem(std::wstring_view wide) {
    if (wide.empty()) return {};
    int size = static_cast<int>(wide.size());
    int n = WideCharToMultiByte(CP_OEMCP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string oem(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_OEMCP, 0, wide.data(), size, oem.data(), n, nullptr, nullptr);
    return oem;
}

// ---- names ------------------------------------------------------------------------------

// The name to hand to Windows, its drive letter mapped, in wide characters.
std::wstring WideName(std::string_view dosName) { return Wide(DriveMapped(dosName)); }

// True when the file exists and carries the read-only attribute. Tested before every open
// that asks for write access: Wine running as root lets such an open through.
bool IsReadOnly(const std::wstring& name) {
    DWORD attributes = GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Keeps an opened handle only when it is a file on a disk: a pipe, the console or another
// device gives 5.
std::uint16_t Opened(HANDLE handle, File& file) {
    if (handle == INVALID_HANDLE_VALUE) return LastDosError();
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return kAccessDenied;
    }
    file.handle = reinterpret_cast<std::intptr_t>(handle);
    return 0;
}

HANDLE HandleOf(const File& file) { return reinterpret_cast<HANDLE>(file.handle); }

// The most one ReadFile or WriteFile call is asked to move.
constexpr std::size_t kChunk = std::size_t{1} << 30;

DWORD ChunkOf(std::size_t size) { return static_cast<DWORD>(std::min(size, kChunk)); }

std::uint16_t WriteAll(HANDLE handle, const char* data, std::size_t size) {
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(handle, data, ChunkOf(size), &written, nullptr)) return LastDosError();
        if (written == 0) return kDiskFull;
        data += written;
        size -= written;
    }
    return 0;
}

// ---- environment ------------------------------------------------------------------------

// The environment block as OEM bytes, "NAME=value" per entry in block order; read once,
// since a run never changes it.
const std::vector<std::string>& EnvironmentEntries() {
    static const std::vector<std::string> entries = [] {
        std::vector<std::string> list;
        wchar_t* block = GetEnvironmentStringsW();
        if (block == nullptr) return list;
        for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
            list.push_back(Oem(entry));
        }
        FreeEnvironmentStringsW(block);
        return list;
    }();
    return entries;
}

// ---- console ------------------------------------------------------------------------------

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

// ---- the interface -------------------------------------------------------------------------

std::uint16_t DosErrorOf(DWORD code) { return DosError(code); }

std::wstring WideOf(std::string_view oem) { return Wide(oem); }

std::string OemOf(std::wstring_view wide) { return Oem(wide); }

std::wstring WindowsName(std::string_view dosName) { return WideName(dosName); }

void ForgetNames() {}  // Windows finds names itself: nothing is kept

std::string NativeName(std::string_view dosName) { return DriveMapped(dosName); }

CommandLine CommandLineOf(int, char**) {
    // The raw text, less the program name skipped as Windows skips it: a quoted name runs to
    // its closing quote, any other to the first blank or tab.
    std::wstring_view text = GetCommandLineW();
    std::size_t at = 0;
    if (!text.empty() && text[0] == L'"') {
        std::size_t close = text.find(L'"', 1);
        at = close == std::wstring_view::npos ? text.size() : close + 1;
    } else {
        while (at < text.size() && text[at] != L' ' && text[at] != L'\t') ++at;
    }
    CommandLine line;
    line.isText = true;
    line.text = Oem(text.substr(at));
    return line;
}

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

void EndProcess(std::uint8_t code) { ExitProcess(code); }

std::string EnvironmentValue(std::string_view name) {
    for (const std::string& e : EnvironmentEntries()) {
        if (e.size() > name.size() && e.compare(0, name.size(), name) == 0 && e[name.size()] == '=') {
            return e.substr(name.size() + 1);
        }
    }
    return {};
}

LocalDate Today() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return LocalDate{now.wYear, now.wMonth, now.wDay, now.wDayOfWeek};
}

std::uint16_t OpenHostFile(std::string_view dosName, File& file) {
    std::wstring name = WideName(dosName);
    if (IsReadOnly(name)) return kAccessDenied;
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_WRITE_PROTECT) {
        // A write-protected medium: the host's tools would read it all the same.
        handle =
            CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    return Opened(handle, file);
}

std::uint16_t OpenForReading(std::string_view dosName, File& file) {
    // Without backup semantics a directory cannot be opened: it gives 5.
    return Opened(CreateFileW(WideName(dosName).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr),
                  file);
}

std::uint16_t CreateForWriting(std::string_view dosName, File& file) {
    std::wstring name = WideName(dosName);
    if (IsReadOnly(name)) return kAccessDenied;
    return Opened(CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr),
                  file);
}

std::uint16_t ReadFromFile(File& file, void* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    char* at = static_cast<char*>(buffer);
    while (got < size) {
        DWORD n = 0;
        if (!ReadFile(HandleOf(file), at + got, ChunkOf(size - got), &n, nullptr)) {
            if (GetLastError() == ERROR_HANDLE_EOF || GetLastError() == ERROR_BROKEN_PIPE) break;
            return LastDosError();
        }
        if (n == 0) break;
        got += n;
    }
    return 0;
}

std::uint16_t MeasureFileSize(File& file, std::uint64_t& size) {
    LARGE_INTEGER bytes;
    if (!GetFileSizeEx(HandleOf(file), &bytes)) return LastDosError();
    size = static_cast<std::uint64_t>(bytes.QuadPart);
    return 0;
}

std::uint16_t WriteToFile(File& file, const void* data, std::size_t size) {
    return WriteAll(HandleOf(file), static_cast<const char*>(data), size);
}

std::uint16_t CloseOpenFile(File& file) {
    HANDLE handle = HandleOf(file);
    file.handle = -1;
    return CloseHandle(handle) ? 0 : LastDosError();
}

bool EntryPresent(std::string_view dosPattern) {
    WIN32_FIND_DATAW found;
    HANDLE search =
        FindFirstFileExW(WideName(dosPattern).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

}  // namespace os
