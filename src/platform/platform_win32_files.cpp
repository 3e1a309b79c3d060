// The file calls on Windows: opening the host's files, the header and the bulletin by their
// DOS names, reading, measuring, writing and closing, with error codes in DOS numbers.
#include <vector>

#include "platform/platform_win32.h"

namespace os {
namespace {

// The name to hand to Windows, its drive letter mapped, in wide characters.
std::wstring NativeWide(NameResolver& names, std::string_view dosName) {
    return Wide(ResolveName(names, dosName).path);
}

// True when the file exists and carries the read-only attribute. Tested before every open
// that asks for write access: Wine running as root lets such an open through.
bool IsReadOnly(const std::wstring& name) {
    DWORD attributes = GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// Whether the security of the file open as handle (with READ_CONTROL) grants this user the
// access asked for (GENERIC_READ, GENERIC_WRITE or both); true where the system cannot say,
// so that the open decides.
bool SecurityGrants(HANDLE handle, DWORD access) {
    const SECURITY_INFORMATION parts =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD size = 0;
    GetKernelObjectSecurity(handle, parts, nullptr, 0, &size);
    if (size == 0) return true;
    std::vector<std::uint8_t> descriptor(size);
    if (!GetKernelObjectSecurity(handle, parts, descriptor.data(), size, &size)) return true;
    HANDLE process = nullptr;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &process)) return true;
    BOOL duplicated = DuplicateToken(process, SecurityImpersonation, &token);
    CloseHandle(process);
    if (!duplicated) return true;
    GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    DWORD wanted = access;
    MapGenericMask(&wanted, &mapping);
    PRIVILEGE_SET privileges;
    DWORD privilegesSize = sizeof privileges;
    DWORD granted = 0;
    BOOL allowed = TRUE;
    BOOL asked =
        AccessCheck(descriptor.data(), token, wanted, &mapping, &privileges, &privilegesSize, &granted, &allowed);
    CloseHandle(token);
    return !asked || allowed;
}

// Why a file that this user may not open for reading is refused: its attributes and its
// security, read through a handle that asks for no access to its data.
HostFileAccess JudgeUnread(const std::wstring& name) {
    DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return HostFileAccess::NoReadWrite;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return HostFileAccess::NotOrdinary;
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return HostFileAccess::ReadOnly;
    HANDLE handle = CreateFileW(name.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return HostFileAccess::NoReadWrite;
    const bool mayWrite = SecurityGrants(handle, GENERIC_WRITE);
    CloseHandle(handle);
    return mayWrite ? HostFileAccess::NoRead : HostFileAccess::NoReadWrite;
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

}  // namespace

// The DOS-numbered codes below 150 stay as they are, the device errors 19-31 (write-protect,
// not ready, ..., general failure) take the device-failure numbers 150-162, a full disk is
// 101 and anything else a general failure.
std::uint16_t DosErrorOfCode(DWORD code) {
    if (code == ERROR_HANDLE_DISK_FULL || code == ERROR_DISK_FULL) return kShortWrite;
    if (code >= ERROR_WRITE_PROTECT && code <= ERROR_GEN_FAILURE) {
        return static_cast<std::uint16_t>(kWriteProtected + (code - ERROR_WRITE_PROTECT));
    }
    if (code > 0 && code < DWORD{kWriteProtected}) return static_cast<std::uint16_t>(code);
    return kGeneralFailure;
}

std::uint16_t WriteAll(HANDLE handle, const char* data, std::size_t size) {
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(handle, data, ChunkOf(size), &written, nullptr)) return LastDosError();
        if (written == 0) return kShortWrite;
        data += written;
        size -= written;
    }
    return 0;
}

std::uint16_t OpenHostFile(NameResolver& names, std::string_view dosName, File& file) {
    std::uint16_t error = 0;
    OpenHostFileJudged(names, dosName, file, error);
    return error;
}

HostFileAccess OpenHostFileJudged(NameResolver& names, std::string_view dosName, File& file, std::uint16_t& error) {
    const std::wstring name = Wide(ResolveName(names, dosName).path);
    // For reading only: a handle with write access would keep the host from opening its own
    // file denying write to others while glimlist reads it. The file opened is then judged
    // by its handle, whatever was at the name before.
    HANDLE handle =
        CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        error = DosErrorOfCode(code);
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return HostFileAccess::Missing;
        if (code != ERROR_ACCESS_DENIED) return HostFileAccess::Failed;
        if (GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_ACCESS_DENIED) {
            return HostFileAccess::Unreachable;
        }
        return JudgeUnread(name);
    }
    error = kAccessDenied;
    HostFileAccess access = HostFileAccess::Opens;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        access = HostFileAccess::NotOrdinary;
    } else if (!GetFileInformationByHandle(handle, &info)) {
        error = LastDosError();
        access = HostFileAccess::Failed;
    } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        access = HostFileAccess::NotOrdinary;
    } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        // Tested by itself: Wine running as root lets a write open of such a file through.
        access = HostFileAccess::ReadOnly;
    } else if (!SecurityGrants(handle, GENERIC_READ | GENERIC_WRITE)) {
        access = HostFileAccess::NoWrite;
    }
    if (access != HostFileAccess::Opens) {
        CloseHandle(handle);
        return access;
    }
    error = 0;
    file.handle = reinterpret_cast<std::intptr_t>(handle);
    return access;
}

std::uint16_t OpenForReading(NameResolver& names, std::string_view dosName, File& file) {
    // Without backup semantics a directory cannot be opened: it gives 5.
    return Opened(CreateFileW(NativeWide(names, dosName).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr),
                  file);
}

std::uint16_t CreateForWriting(NameResolver& names, std::string_view dosName, File& file) {
    std::wstring name = NativeWide(names, dosName);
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

}  // namespace os
