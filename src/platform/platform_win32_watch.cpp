// Watching the host's upload log on Windows: a change notification on the log's folder, the
// log's state from its attributes, and the local clock for midnight.
#include "platform/platform_win32.h"

namespace os {

std::uint16_t StartWatch(NameResolver& names, std::string_view dosName, Watch& watch) {
    std::wstring name = Wide(ResolveName(names, dosName).path);
    std::size_t slash = name.find_last_of(L"\\/");
    std::wstring folder = slash == std::wstring::npos ? L"." : name.substr(0, slash + 1);
    HANDLE change = FindFirstChangeNotificationW(
        folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
    if (change == INVALID_HANDLE_VALUE) return DosErrorOfCode(GetLastError());
    watch.handle = reinterpret_cast<std::intptr_t>(change);
    return 0;
}

WatchEvent WaitForChange(Watch& watch, int timeoutMs) {
    HANDLE waits[2] = {StopEvent(), reinterpret_cast<HANDLE>(watch.handle)};
    DWORD count = watch.handle >= 0 ? 2 : 1;
    DWORD woke = WaitForMultipleObjects(count, waits, FALSE, static_cast<DWORD>(timeoutMs < 0 ? 0 : timeoutMs));
    if (woke == WAIT_OBJECT_0) return WatchEvent::Stop;
    if (woke == WAIT_OBJECT_0 + 1) {
        FindNextChangeNotification(waits[1]);
        return WatchEvent::Changed;
    }
    return WatchEvent::Quiet;
}

void EndWatch(Watch& watch) {
    if (watch.handle >= 0) FindCloseChangeNotification(reinterpret_cast<HANDLE>(watch.handle));
    watch.handle = -1;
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
