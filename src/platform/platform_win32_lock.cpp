// The lock of a bulletin on Windows: LockFileEx on a lock file held open without delete
// sharing (nobody can remove or rename it meanwhile), a name checked to lead still to the
// file or folder held, the stop event for a pause a stop cuts short, and rand_s.
#define _CRT_RAND_S  // rand_s, the system's random numbers
#include <stdlib.h>

#include <string>

#include "platform/platform_win32.h"

namespace os {

std::uint16_t OpenLockFile(const std::string& path, std::intptr_t& handle, bool& ordinary, std::string& reason) {
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    const std::wstring name = Wide(path);
    HANDLE lock =
        CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, kShareNoDelete, nullptr, OPEN_ALWAYS, flags, nullptr);
    if (lock == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        lock = CreateFileW(name.c_str(), GENERIC_READ, kShareNoDelete, nullptr, OPEN_EXISTING, flags, nullptr);
        // A missing lock file keeps the first refusal (a folder this user may not write) as the reason.
        if (lock == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) SetLastError(ERROR_ACCESS_DENIED);
    }
    if (lock == INVALID_HANDLE_VALUE) return FailedWith(reason, GetLastError());
    ordinary = GetFileType(lock) == FILE_TYPE_DISK;
    if (!ordinary) {
        CloseHandle(lock);
        return 0;
    }
    handle = reinterpret_cast<std::intptr_t>(lock);
    return 0;
}

LockTry TryLockFile(std::intptr_t handle, std::uint16_t& error, std::string& reason) {
    OVERLAPPED whole{};
    if (LockFileEx(HandleOf(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
        return LockTry::Taken;
    }
    DWORD code = GetLastError();
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return LockTry::Busy;
    error = FailedWith(reason, code);
    return LockTry::Failed;
}

std::string LockHolder(std::intptr_t) { return {}; }

// Wine gives a handle whose file was renamed after the open the volume serial number 0.
bool StillLeadsTo(const std::string& path, std::intptr_t handle, bool folder) {
    HANDLE atName = CreateFileW(Wide(path).c_str(), 0, kShareWithAll, nullptr, OPEN_EXISTING, kAsItIs, nullptr);
    if (atName == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION a, b;
    const DWORD kind = folder ? FILE_ATTRIBUTE_DIRECTORY : 0;
    bool same = GetFileInformationByHandle(atName, &a) && GetFileInformationByHandle(HandleOf(handle), &b) &&
                (a.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == kind &&
                (a.dwVolumeSerialNumber == b.dwVolumeSerialNumber || b.dwVolumeSerialNumber == 0) &&
                a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(atName);
    return same;
}

void CloseHandleOf(std::intptr_t& handle) {
    if (handle >= 0) CloseHandle(HandleOf(handle));
    handle = -1;
}

bool PauseUnlessStopped(int timeoutMs) {
    if (StopEvent() == nullptr) {
        Sleep(static_cast<DWORD>(timeoutMs));
        return true;
    }
    return WaitForSingleObject(StopEvent(), static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0;
}

void RandomBytes(unsigned char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        unsigned int number = 0;
        if (rand_s(&number) != 0) number = GetTickCount() ^ (GetCurrentProcessId() << 8) ^ static_cast<unsigned>(i);
        bytes[i] = static_cast<unsigned char>(number);
    }
}

}  // namespace os
