// A node's health as glimlist-refresh looks at it on Windows: file times, the clock, a
// folder's settings files, and the process environment each node's glimlist is given.
#include <algorithm>
#include <string>

#include "platform/check_seam.h"
#include "platform/platform_win32.h"

namespace os {
namespace {

// 100-nanosecond intervals from 1601 to 1970, the FILETIME count at the Unix epoch.
constexpr std::int64_t kEpochIntervals = 116444736000000000;

std::int64_t MillisecondsOf(const FILETIME& t) {
    // The high half is widened to 64 bits before the shift, since shifting a 32-bit DWORD by 32
    // would be undefined.
    const std::int64_t intervals = static_cast<std::int64_t>((std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime);
    // One millisecond is 10000 intervals, so a count of 116444736000010000 gives 1; the division
    // drops any finer part.
    return (intervals - kEpochIntervals) / 10000;
}

}  // namespace

// Sets `when` only on success; on failure it stays untouched and `reason` holds the system's text.
std::uint16_t LastWrittenAt(NameResolver& names, std::string_view dosName, std::int64_t& when, std::string& reason) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Wide(ResolveName(names, dosName).path).c_str(), GetFileExInfoStandard, &data)) {
        // Saved first, because the calls made inside SystemText may overwrite the thread's last
        // error.
        const DWORD code = GetLastError();
        reason = SystemText(code);
        return DosErrorOfCode(code);
    }
    when = MillisecondsOf(data.ftLastWriteTime);
    return 0;
}

std::int64_t WallClockMilliseconds() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return MillisecondsOf(now);
}

LocalDate LocalDateAt(std::int64_t when) {
    // MillisecondsOf in reverse: 1 becomes 116444736000010000, which the next line splits into low
    // and high halves.
    const std::uint64_t intervals = static_cast<std::uint64_t>(when * 10000 + kEpochIntervals);
    FILETIME utc{static_cast<DWORD>(intervals), static_cast<DWORD>(intervals >> 32)}, local;
    SYSTEMTIME date{};
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &date)) return LocalDate{};
    return LocalDate{date.wYear, date.wMonth, date.wDay};
}

std::uint16_t FilesInFolder(const std::string& folder, std::string_view ending, std::vector<std::string>& found,
                            std::string& reason) {
    WIN32_FIND_DATAW entry;
    HANDLE search =
        FindFirstFileExW((Wide(folder) + L"\\*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        reason = SystemText(code);
        return DosErrorOfCode(code);
    }
    do {
        const std::string name = Oem(entry.cFileName);
        // The directory test also drops "." and "..". The ending is matched with case, and a name
        // consisting of nothing but the ending is left out.
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && name.size() > ending.size() &&
            name.ends_with(ending)) {
            found.push_back(name);
        }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    // The search promises no order. The whole vector is sorted, including names the caller already
    // had in it.
    std::sort(found.begin(), found.end());
    return 0;
}

bool RunsAsSuperuser() { return false; }

std::vector<std::string> EnvironmentNamesFrom(std::string_view prefix) {
    std::vector<std::string> names;
    for (const std::string& entry : EnvironmentEntries()) {
        // The prefix is compared with case against the whole NAME=value entry: with
        // "GLIMLIST_DRIVE_", the entry "GLIMLIST_DRIVE_C=D:\x" yields "GLIMLIST_DRIVE_C".
        if (entry.starts_with(prefix)) names.push_back(entry.substr(0, entry.find('=')));
    }
    return names;
}

}  // namespace os
