// Watching the host's upload log on Windows: change notifications on the log's folder and the
// one above it (or, while it is missing, the nearest one there), the log's state from its
// attributes, and the local clock for midnight.
#include "platform/platform_win32.h"

namespace os {

namespace {

// The folder that holds a file or folder: up to its last backslash, kept after a drive letter (Z:\).
std::wstring FolderOf(const std::wstring& path) {
    std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return L".";
    if (slash + 1 == path.size() || slash == 0 || path[slash - 1] == L':') return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

// Which folder it is (its volume and file number): another one made or moved in its place has
// another; "" when it is not there.
std::string IdentityOf(const std::wstring& folder) {
    HANDLE handle =
        CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(handle);
    if (!known) return {};
    return std::to_string(info.dwVolumeSerialNumber) + ":" +
           std::to_string((std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow);
}

// The folder to watch for a file of this folder: the folder itself, or, while it is missing,
// the nearest one above that is there; identity is that folder's.
std::wstring WatchedFolder(std::wstring folder, std::string& identity) {
    while ((identity = IdentityOf(folder)).empty() && FolderOf(folder) != folder) folder = FolderOf(folder);
    return folder;
}

// What a folder above the watched one tells: its folders made, removed or renamed.
constexpr DWORD kFolderChanges = FILE_NOTIFY_CHANGE_DIR_NAME;

void CloseNotification(std::intptr_t& handle) {
    if (handle >= 0) FindCloseChangeNotification(reinterpret_cast<HANDLE>(handle));
    handle = -1;
}

}  // namespace

std::uint16_t StartWatch(NameResolver& names, std::string_view dosName, Watch& watch) {
    EndWatch(watch);
    const std::wstring folder = FolderOf(Wide(ResolveName(names, dosName).path));
    std::string identity;
    const std::wstring watched = WatchedFolder(folder, identity);
    watch.folder = Oem(folder);
    HANDLE change = FindFirstChangeNotificationW(
        watched.c_str(), FALSE,
        watched != folder ? kFolderChanges
                          : FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
    if (change == INVALID_HANDLE_VALUE) return LastDosError();
    watch.handle = reinterpret_cast<std::intptr_t>(change);
    // The folder above tells of this one's removal, renaming or replacing by another.
    if (watched == folder && FolderOf(folder) != folder) {
        HANDLE above = FindFirstChangeNotificationW(FolderOf(folder).c_str(), FALSE, kFolderChanges);
        if (above != INVALID_HANDLE_VALUE) watch.above = reinterpret_cast<std::intptr_t>(above);
    }
    watch.watched = Oem(watched);
    watch.identity = identity;
    return 0;
}

bool FollowWatch(NameResolver& names, std::string_view dosName, Watch& watch, std::uint16_t& error) {
    error = 0;
    const std::wstring folder = FolderOf(Wide(ResolveName(names, dosName).path));
    std::string identity;
    const std::wstring watched = WatchedFolder(folder, identity);
    const bool same = Oem(folder) == watch.folder && Oem(watched) == watch.watched && identity == watch.identity;
    if (watch.handle >= 0 && !watch.stale && same) return false;
    // A folder changed beside the log's: what the watch holds may be gone, but its number may
    // be a new folder's at once, so it is set up again, and said so only for another folder.
    const bool was = watch.handle >= 0;
    error = StartWatch(names, dosName, watch);
    return error != 0 || !was || !same;
}

WatchEvent WaitForChange(Watch& watch, int timeoutMs) {
    HANDLE waits[3] = {StopEvent(), reinterpret_cast<HANDLE>(watch.handle), reinterpret_cast<HANDLE>(watch.above)};
    DWORD count = watch.handle < 0 ? 1 : watch.above < 0 ? 2 : 3;
    DWORD woke = WaitForMultipleObjects(count, waits, FALSE, static_cast<DWORD>(timeoutMs < 0 ? 0 : timeoutMs));
    if (woke == WAIT_OBJECT_0) return WatchEvent::Stop;
    if (woke > WAIT_OBJECT_0 && woke < WAIT_OBJECT_0 + count) {
        // A folder made, removed or renamed beside the log's, or a watched folder that is gone
        // (its notification, which would only wake the wait again and again, closed): the
        // watch is to be set up again.
        std::intptr_t& woken = woke == WAIT_OBJECT_0 + 1 ? watch.handle : watch.above;
        if (!FindNextChangeNotification(waits[woke - WAIT_OBJECT_0])) {
            CloseNotification(woken);
            watch.stale = true;
        }
        if (woke == WAIT_OBJECT_0 + 2) watch.stale = true;
        return WatchEvent::Changed;
    }
    return WatchEvent::Quiet;
}

void EndWatch(Watch& watch) {
    CloseNotification(watch.handle);
    CloseNotification(watch.above);
    watch.stale = false;
    watch.watched.clear();
    watch.identity.clear();
}

std::string FileStateOf(NameResolver& names, std::string_view dosName) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Wide(ResolveName(names, dosName).path).c_str(), GetFileExInfoStandard, &data)) return {};
    auto number = [](DWORD high, DWORD low) { return std::to_string((std::uint64_t{high} << 32) | low); };
    return number(data.nFileSizeHigh, data.nFileSizeLow) + ":" +
           number(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime) + ":" +
           number(data.ftCreationTime.dwHighDateTime, data.ftCreationTime.dwLowDateTime);
}

std::int64_t MillisecondsToMidnight() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::int64_t past = ((now.wHour * 60 + now.wMinute) * 60 + now.wSecond) * std::int64_t{1000} + now.wMilliseconds;
    return std::int64_t{24} * 3600 * 1000 - past;
}

std::int64_t SteadyMilliseconds() { return static_cast<std::int64_t>(GetTickCount64()); }

}  // namespace os
