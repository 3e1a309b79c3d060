// Watching the host's upload log on Windows: change notifications on a folder and the one
// above it, a folder's identity and the log's state from its attributes, and the local clock
// for midnight.
#include "platform/platform_win32.h"

namespace os {

namespace {

// What a folder above the watched one tells: its folders made, removed or renamed.
constexpr DWORD kFolderChanges = FILE_NOTIFY_CHANGE_DIR_NAME;

void CloseNotification(std::intptr_t& handle) {
    if (handle >= 0) FindCloseChangeNotification(reinterpret_cast<HANDLE>(handle));
    handle = -1;
}

}  // namespace

std::string FolderIdentity(const std::string& folder) {
    HANDLE handle =
        CreateFileW(Wide(folder).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(handle);
    if (!known) return {};
    return std::to_string(info.dwVolumeSerialNumber) + ":" +
           std::to_string((std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow);
}

std::uint16_t WatchFolder(const std::string& folder, bool files, const std::string& above, Watch& watch) {
    HANDLE change = FindFirstChangeNotificationW(
        Wide(folder).c_str(), FALSE,
        files ? FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE
              : kFolderChanges);
    if (change == INVALID_HANDLE_VALUE) return LastDosError();
    watch.handle = reinterpret_cast<std::intptr_t>(change);
    if (!above.empty()) {
        HANDLE notified = FindFirstChangeNotificationW(Wide(above).c_str(), FALSE, kFolderChanges);
        if (notified != INVALID_HANDLE_VALUE) watch.above = reinterpret_cast<std::intptr_t>(notified);
    }
    return 0;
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
            watch.gone = true;
        }
        if (woke == WAIT_OBJECT_0 + 2) watch.stale = true;
        return WatchEvent::Changed;
    }
    return WatchEvent::Quiet;
}

void EndWatch(Watch& watch) {
    CloseNotification(watch.handle);
    CloseNotification(watch.above);
    watch.stale = watch.gone = watch.overflowed = false;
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
