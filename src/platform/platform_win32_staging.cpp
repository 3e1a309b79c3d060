// The staging folder and the lock of a bulletin on Windows: LockFileEx on a lock file beside
// the bulletin, held open without delete sharing so that nobody can remove or rename it, and
// checked to be the file its name leads to; a folder of the refresh's own (CreateDirectoryW
// under a random name, with a DACL for this user alone) held open the same way while glimlist
// writes in it; and MoveFileExW from it over the shown bulletin with MOVEFILE_REPLACE_EXISTING
// | MOVEFILE_WRITE_THROUGH.
#define _CRT_RAND_S  // rand_s, the system's random numbers
#include <stdlib.h>

#include <string>

#include "platform/platform_win32.h"
#include "platform/staging_name.h"
// After windows.h, which it builds on.
#include <sddl.h>

namespace os {
namespace {

// What a wait for the lock gives when a stop was asked for meanwhile.
constexpr std::uint16_t kStopped = 255;
// Others may read and write the lock file and the staging folder while they are held, never
// delete or rename them.
constexpr DWORD kShareNoDelete = FILE_SHARE_READ | FILE_SHARE_WRITE;
// How often a refresh that waits for another's lock looks again, and for a stop meanwhile.
constexpr DWORD kLockRetryMs = 20;
// How often the lock is taken again because its name no longer led to the file locked. A
// lock file that keeps being removed beyond that cannot stop the refresh: it goes on with the
// lock it has, its bulletin its own either way in its staging folder.
constexpr int kLockTries = 100;
constexpr int kFolderTries = 16;

HANDLE HandleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::uint16_t Failed(Staging& staging, DWORD code) {
    staging.reason = SystemText(code);
    return DosErrorOfCode(code);
}

std::uint16_t Refused(Staging& staging, std::string reason) {
    staging.reason = std::move(reason);
    return kAccessDenied;
}

// True when the name still leads, not through a reparse point, to the file or folder open as
// held. Wine gives a handle whose file was renamed after the open the volume serial number 0.
bool StillTheFile(const std::wstring& path, HANDLE held, bool folder) {
    HANDLE atName = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (atName == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION a, b;
    const DWORD kind = folder ? FILE_ATTRIBUTE_DIRECTORY : 0;
    bool same = GetFileInformationByHandle(atName, &a) && GetFileInformationByHandle(held, &b) &&
                (a.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == kind &&
                (a.dwVolumeSerialNumber == b.dwVolumeSerialNumber || b.dwVolumeSerialNumber == 0) &&
                a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(atName);
    return same;
}

// Opens the lock file for the lock (for reading where it may not be written: a lock on it
// holds all the same) and waits for the lock.
std::uint16_t TakeLock(const std::wstring& path, HANDLE& taken, Staging& staging) {
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    HANDLE lock =
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareNoDelete, nullptr, OPEN_ALWAYS, flags, nullptr);
    if (lock == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        lock = CreateFileW(path.c_str(), GENERIC_READ, kShareNoDelete, nullptr, OPEN_EXISTING, flags, nullptr);
        // A missing lock file keeps the first refusal (a folder this user may not write) as the reason.
        if (lock == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) SetLastError(ERROR_ACCESS_DENIED);
    }
    if (lock == INVALID_HANDLE_VALUE) return Failed(staging, GetLastError());
    if (GetFileType(lock) != FILE_TYPE_DISK) {
        CloseHandle(lock);
        return Refused(staging, "it is no ordinary file");
    }
    while (true) {
        OVERLAPPED whole{};
        if (LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) break;
        DWORD error = GetLastError();
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
            CloseHandle(lock);
            return Failed(staging, error);
        }
        if (StopEvent() != nullptr && WaitForSingleObject(StopEvent(), kLockRetryMs) == WAIT_OBJECT_0) {
            CloseHandle(lock);
            staging.reason = "asked to stop";
            return kStopped;
        }
    }
    taken = lock;
    return 0;
}

std::uint16_t LockAt(const std::string& path, Staging& staging) {
    for (int tries = 0; tries < kLockTries; ++tries) {
        HANDLE lock = INVALID_HANDLE_VALUE;
        if (std::uint16_t error = TakeLock(Wide(path), lock, staging)) return error;
        if (StillTheFile(Wide(path), lock, false) || tries + 1 == kLockTries) {
            staging.lock = reinterpret_cast<std::intptr_t>(lock);
            staging.lockPath = path;
            return 0;
        }
        CloseHandle(lock);  // removed or replaced while it was waited for: the one there now counts
    }
    return 0;
}

// True when the name found in a folder is a staging folder's (none but ASCII can be one).
bool IsStagingFolderEntry(std::wstring_view name) {
    std::string ascii;
    for (wchar_t c : name) {
        if (c > 127) return false;
        ascii += static_cast<char>(c);
    }
    return IsStagingFolderName(ascii);
}

// A new random staging folder name; where the system gives no random numbers, one of the
// clock and the process, which the exclusive CreateDirectoryW keeps just as safe.
std::wstring RandomFolderName() {
    unsigned char bytes[kStagingRandomLength] = {};
    for (std::size_t i = 0; i < kStagingRandomLength; ++i) {
        unsigned int number = 0;
        if (rand_s(&number) != 0) number = GetTickCount() ^ (GetCurrentProcessId() << 8) ^ static_cast<unsigned>(i);
        bytes[i] = static_cast<unsigned char>(number);
    }
    return Wide(StagingFolderNameOf(bytes));
}

// Removes the ordinary files in a staging folder (it holds no other) and then the folder.
// held is the folder itself, open without delete sharing: nobody can put another folder or a
// junction at its name while the files go. Only once it is closed is the folder removed, by a
// call that takes away a junction put there meanwhile, never what the junction leads to.
void RemoveFolder(const std::wstring& folder, HANDLE held) {
    WIN32_FIND_DATAW found;
    HANDLE search =
        FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0) {
                DeleteFileW((folder + L"\\" + found.cFileName).c_str());
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    CloseHandle(held);
    RemoveDirectoryW(folder.c_str());
}

// Removes the staging folders in the folder that no refresh holds open any more: those of
// refreshes that were ended before they could remove them. One in use cannot be opened alone.
void RemoveLeftovers(const std::wstring& dir) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW((dir + L"*" + Wide(kStagingSuffix)).c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
            (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || !IsStagingFolderEntry(found.cFileName)) {
            continue;
        }
        const std::wstring folder = dir + found.cFileName;
        HANDLE alone = CreateFileW(folder.c_str(), DELETE | FILE_LIST_DIRECTORY, 0, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (alone == INVALID_HANDLE_VALUE) continue;
        CloseHandle(alone);
        // Held again as a refresh holds its own while its files go; what is held must be the
        // folder listed, not a junction put at its name since.
        HANDLE held = CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE, kShareNoDelete, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (held == INVALID_HANDLE_VALUE) continue;
        BY_HANDLE_FILE_INFORMATION info;
        if (!GetFileInformationByHandle(held, &info) ||
            (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
                FILE_ATTRIBUTE_DIRECTORY) {
            CloseHandle(held);
            continue;
        }
        RemoveFolder(folder, held);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// A DACL that lets this user alone (and the system) into the staging folder.
std::wstring OwnerOnlyDacl() {
    std::wstring dacl = L"D:P(A;OICI;FA;;;SY)";
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return dacl;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    wchar_t* sid = nullptr;
    if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
        dacl += L"(A;OICI;FA;;;" + std::wstring(sid) + L")";
        LocalFree(sid);
    }
    CloseHandle(token);
    return dacl;
}

// Makes one staging folder under a new random name in dir and holds it open; false, with
// nothing made, when the name was taken or the folder lost meanwhile.
bool MakeFolder(const std::wstring& dir, std::wstring& name, HANDLE& made, Staging& staging, std::uint16_t& error) {
    name = RandomFolderName();
    const std::wstring folder = dir + name;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(OwnerOnlyDacl().c_str(), SDDL_REVISION_1, &descriptor,
                                                             nullptr)) {
        attributes.lpSecurityDescriptor = descriptor;
    }
    BOOL created = CreateDirectoryW(folder.c_str(), &attributes);
    DWORD code = GetLastError();
    if (descriptor != nullptr) LocalFree(descriptor);
    if (!created) {
        if (code != ERROR_ALREADY_EXISTS) error = Failed(staging, code);
        return false;
    }
    HANDLE held = CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE, kShareNoDelete, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (held == INVALID_HANDLE_VALUE) return false;  // taken away at once: another name
    if (!StillTheFile(folder, held, true)) {
        CloseHandle(held);
        return false;
    }
    made = held;
    return true;
}

}  // namespace

std::uint16_t LockBulletin(NameResolver& names, std::string_view lockDos, Staging& staging) {
    return LockAt(ResolveName(names, lockDos).path, staging);
}

std::uint16_t KeepLock(Staging& staging) {
    HANDLE lock = HandleOf(staging.lock);
    if (StillTheFile(Wide(staging.lockPath), lock, false)) return 0;
    CloseHandle(lock);
    staging.lock = -1;
    return LockAt(staging.lockPath, staging);
}

std::uint16_t CheckShownWritable(NameResolver& names, std::string_view shownDos, Staging& staging) {
    DWORD attributes = GetFileAttributesW(Wide(ResolveName(names, shownDos).path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return 0;
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return Refused(staging, "it carries the read-only attribute");
    return 0;
}

std::uint16_t CreateStaging(NameResolver& names, std::string_view shownDos, Staging& staging) {
    const std::wstring dir = Wide(ResolveName(names, shownDos).dir);
    RemoveLeftovers(dir);
    std::uint16_t error = 0;
    std::wstring name;
    HANDLE held = INVALID_HANDLE_VALUE;
    bool made = false;
    for (int tries = 0; tries < kFolderTries && error == 0 && !made; ++tries) {
        made = MakeFolder(dir, name, held, staging, error);
    }
    if (!made) return error != 0 ? error : Refused(staging, "each new name was taken at once");
    staging.folder = reinterpret_cast<std::intptr_t>(held);
    staging.folderPath = Oem(dir + name);
    staging.path = staging.folderPath + "\\" + std::string(kStagingInside);
    staging.forProgram = FolderPart(shownDos) + Oem(name) + "\\" + std::string(kStagingInside);
    return 0;
}

std::uint16_t InspectStaging(Staging& staging, std::size_t tailSize, StagedBulletin& found) {
    found = {};
    HANDLE file = CreateFileW(Wide(staging.path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        found.ours = code == ERROR_FILE_NOT_FOUND;  // glimlist made no bulletin
        return found.ours ? 0 : Failed(staging, code);
    }
    staging.handle = reinterpret_cast<std::intptr_t>(file);
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) return Failed(staging, GetLastError());
    found.ours = (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0 &&
                 info.nNumberOfLinks == 1 && GetFileType(file) == FILE_TYPE_DISK;
    if (!found.ours) return 0;
    found.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    found.tail.assign(static_cast<std::size_t>(std::min<std::uint64_t>(found.size, tailSize)), '\0');
    if (found.tail.empty()) return 0;
    OVERLAPPED at{};
    std::uint64_t from = found.size - found.tail.size();
    at.Offset = static_cast<DWORD>(from);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    DWORD got = 0;
    if (!ReadFile(file, found.tail.data(), static_cast<DWORD>(found.tail.size()), &got, &at))
        return Failed(staging, GetLastError());
    found.tail.resize(got);
    return 0;
}

std::uint16_t PublishStaging(NameResolver& names, Staging& staging, std::string_view shownDos, std::string&) {
    std::wstring shown = Wide(ResolveName(names, shownDos).path);
    DWORD attributes = GetFileAttributesW(shown.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Refused(staging, "it is a folder");
    }
    // The staging folder, still held, lets nobody else in: the bulletin can go by its name.
    CloseHandle(HandleOf(staging.handle));
    staging.handle = -1;
    if (!MoveFileExW(Wide(staging.path).c_str(), shown.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return Failed(staging, GetLastError());
    }
    return 0;
}

void DiscardStaging(Staging& staging) {
    if (staging.handle >= 0) CloseHandle(HandleOf(staging.handle));
    staging.handle = -1;
    if (staging.folder < 0) return;
    HANDLE folder = HandleOf(staging.folder);
    const std::wstring path = Wide(staging.folderPath);
    staging.folder = -1;
    if (StillTheFile(path, folder, true)) {
        RemoveFolder(path, folder);
    } else {
        CloseHandle(folder);
    }
}

void UnlockBulletin(Staging& staging) {
    if (staging.lock >= 0) CloseHandle(HandleOf(staging.lock));
    staging.lock = -1;
}

}  // namespace os
