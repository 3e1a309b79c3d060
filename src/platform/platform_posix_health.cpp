// A node's health as glimlist-refresh looks at it on POSIX systems: stat(2) times, the clock,
// a folder's settings files, the effective user, and setenv(3) for the environment each
// node's glimlist is given.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/check_seam.h"
#include "platform/platform_posix.h"

extern char** environ;

namespace os {
namespace {

std::int64_t MillisecondsOf(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

std::uint16_t LastWrittenAt(NameResolver& names, std::string_view dosName, std::int64_t& when, std::string& reason) {
    struct stat st;
    if (stat(ResolveName(names, dosName).path.c_str(), &st) != 0) {
        reason = std::strerror(errno);
        return errno == ENOENT ? kFileNotFound : DosErrorOfErrno(errno);
    }
    when = MillisecondsOf(st.st_mtim);
    return 0;
}

std::int64_t WallClockMilliseconds() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return MillisecondsOf(now);
}

LocalDate LocalDateAt(std::int64_t when) {
    time_t seconds = static_cast<time_t>(when / 1000);
    struct tm local;
    std::memset(&local, 0, sizeof local);
    localtime_r(&seconds, &local);
    return LocalDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::uint16_t FilesInFolder(const std::string& folder, std::string_view ending, std::vector<std::string>& found,
                            std::string& reason) {
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) {
        reason = std::strerror(errno);
        return errno == ENOENT ? kPathNotFound : DosErrorOfErrno(errno);
    }
    while (dirent* entry = readdir(listing)) {
        std::string_view name(entry->d_name);
        struct stat st;
        if (name.size() > ending.size() && name.ends_with(ending) &&
            fstatat(dirfd(listing), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode)) {
            found.emplace_back(name);
        }
    }
    closedir(listing);
    std::sort(found.begin(), found.end());
    return 0;
}

bool RunsAsSuperuser() { return geteuid() == 0; }

std::vector<std::string> EnvironmentNamesFrom(std::string_view prefix) {
    std::vector<std::string> found;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        if (text.starts_with(prefix)) found.emplace_back(text.substr(0, text.find('=')));
    }
    return found;
}

void SetEnvironmentValue(const std::string& name, const std::string& value) {
    if (value.empty()) {
        unsetenv(name.c_str());
    } else {
        setenv(name.c_str(), value.c_str(), 1);
    }
}

}  // namespace os
