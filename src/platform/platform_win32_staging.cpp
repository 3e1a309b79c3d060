// The staging file and the lock of a bulletin on Windows: CREATE_NEW under a name of this
// process renamed over the staging name, LockFileEx on a lock file beside the bulletin, and MoveFileExW over the
// shown bulletin with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH.
#include "platform/platform_win32.h"

namespace os {
namespace {

// What a wait for the lock gives when a stop was asked for meanwhile.
constexpr std::uint16_t kStopped = 255;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// How often a refresh that waits for another's lock looks again, and for a stop meanwhile.
constexpr DWORD kLockRetryMs = 20;

HANDLE HandleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// The name to hand to Windows, its drive letter mapped, in wide characters.
std::wstring WindowsName(NameResolver& names, std::string_view dosName) {
    return Wide(ResolveName(names, dosName).path);
}

// True when the name still leads, not through a reparse point, to the file open as held.
// Wine gives a handle whose file was renamed after the open the volume serial number 0.
bool StillTheFile(const std::string& path, HANDLE held) {
    HANDLE atName = CreateFileW(Wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (atName == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION a, b;
    bool same = GetFileInformationByHandle(atName, &a) && GetFileInformationByHandle(held, &b) &&
                (a.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0 &&
                (a.dwVolumeSerialNumber == b.dwVolumeSerialNumber || b.dwVolumeSerialNumber == 0) &&
                a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(atName);
    return same;
}

}  // namespace

std::uint16_t LockBulletin(NameResolver& names, std::string_view lockDos, Staging& staging) {
    HANDLE lock = CreateFileW(WindowsName(names, lockDos).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (lock == INVALID_HANDLE_VALUE) return DosErrorOfCode(GetLastError());
    if (GetFileType(lock) != FILE_TYPE_DISK) {
        CloseHandle(lock);
        return kAccessDenied;
    }
    while (true) {
        OVERLAPPED whole{};
        if (LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) break;
        DWORD error = GetLastError();
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
            CloseHandle(lock);
            return DosErrorOfCode(error);
        }
        if (StopEvent() != nullptr && WaitForSingleObject(StopEvent(), kLockRetryMs) == WAIT_OBJECT_0) {
            CloseHandle(lock);
            return kStopped;
        }
    }
    staging.lock = reinterpret_cast<std::intptr_t>(lock);
    return 0;
}

std::uint16_t CreateStaging(NameResolver& names, std::string_view stagingDos, Staging& staging) {
    // Made new under a name of this process, then renamed over a leftover of the staging name:
    // the rename replaces a link there itself, where deleting it would, under Wine, delete the
    // file it points to.
    std::wstring path = WindowsName(names, stagingDos);
    std::wstring fresh = path + L"." + std::to_wstring(GetCurrentProcessId());
    // Only read access and every sharing: glimlist opens the same file to write it.
    HANDLE file = CreateFileW(fresh.c_str(), GENERIC_READ, kShareAll, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return DosErrorOfCode(GetLastError());
    if (!MoveFileExW(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        std::uint16_t error = DosErrorOfCode(GetLastError());
        CloseHandle(file);
        DeleteFileW(fresh.c_str());
        return error;
    }
    staging.handle = reinterpret_cast<std::intptr_t>(file);
    staging.path = Oem(path);
    return 0;
}

std::uint16_t InspectStaging(Staging& staging, std::size_t tailSize, bool& ours, std::uint64_t& size,
                             std::string& tail) {
    HANDLE file = HandleOf(staging.handle);
    ours = StillTheFile(staging.path, file);
    LARGE_INTEGER bytes;
    if (!GetFileSizeEx(file, &bytes)) return DosErrorOfCode(GetLastError());
    size = static_cast<std::uint64_t>(bytes.QuadPart);
    tail.assign(size < tailSize ? static_cast<std::size_t>(size) : tailSize, '\0');
    if (tail.empty()) return 0;
    OVERLAPPED at{};
    std::uint64_t from = size - tail.size();
    at.Offset = static_cast<DWORD>(from);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    DWORD got = 0;
    if (!ReadFile(file, tail.data(), static_cast<DWORD>(tail.size()), &got, &at)) return DosErrorOfCode(GetLastError());
    tail.resize(got);
    return 0;
}

std::uint16_t PublishStaging(NameResolver& names, Staging& staging, std::string_view shownDos, std::string&) {
    std::wstring shown = WindowsName(names, shownDos);
    DWORD attributes = GetFileAttributesW(shown.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return kAccessDenied;
    CloseHandle(HandleOf(staging.handle));
    staging.handle = -1;
    if (!MoveFileExW(Wide(staging.path).c_str(), shown.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        std::uint16_t error = DosErrorOfCode(GetLastError());
        DeleteFileW(Wide(staging.path).c_str());
        staging.path.clear();
        return error;
    }
    staging.path.clear();
    return 0;
}

void DiscardStaging(Staging& staging) {
    if (staging.handle < 0) return;
    HANDLE file = HandleOf(staging.handle);
    // The name goes when the last handle to it is closed, this one.
    if (StillTheFile(staging.path, file)) DeleteFileW(Wide(staging.path).c_str());
    CloseHandle(file);
    staging.handle = -1;
    staging.path.clear();
}

void UnlockBulletin(Staging& staging) {
    if (staging.lock >= 0) CloseHandle(HandleOf(staging.lock));
    staging.lock = -1;
}

}  // namespace os
