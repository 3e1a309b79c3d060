// Watching the host's upload log on POSIX systems: inotify on a folder and the one above it,
// a folder's identity and the log's state from stat(2), and the local clock for midnight.
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform_posix.h"

namespace os {
namespace {

// Reads every event waiting on the watch; true when there was one. A watched folder removed
// or moved (its number may be a new folder's at once) makes the watch gone, events lost
// overflowed.
bool DrainEvents(Watch& watch) {
    alignas(inotify_event) char events[16384];
    bool any = false;
    ssize_t n;
    while ((n = read(static_cast<int>(watch.handle), events, sizeof events)) > 0) {
        any = true;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            inotify_event event;
            std::memcpy(&event, events + at, sizeof event);
            if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) watch.gone = true;
            if (event.mask & IN_Q_OVERFLOW) watch.overflowed = true;
            at += static_cast<ssize_t>(sizeof event + event.len);
        }
    }
    return any;
}

std::int64_t NanosecondsOf(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

// What a folder above the watched one tells: its entries made, removed or moved (the watched
// folder among them), and its own removal or move.
constexpr std::uint32_t kFolderEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

std::string FolderIdentity(const std::string& folder) {
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

std::uint16_t WatchFolder(const std::string& folder, bool files, const std::string& above, Watch& watch) {
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return DosErrorOfErrno(errno);
    // Not IN_CLOSE_WRITE: every write is an IN_MODIFY already, and a close without one is no change.
    const std::uint32_t events = !files ? kFolderEvents
                                        : IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                              IN_DELETE_SELF | IN_MOVE_SELF;
    if (inotify_add_watch(fd, folder.c_str(), events) < 0) {
        int error = errno;
        close(fd);
        return DosErrorOfErrno(error);
    }
    // Where the folder above cannot be watched, the folder's own removal or move still wakes
    // the watch.
    if (!above.empty()) inotify_add_watch(fd, above.c_str(), kFolderEvents);
    watch.handle = fd;
    return 0;
}

WatchEvent WaitForChange(Watch& watch, int timeoutMs) {
    std::int64_t deadline = SteadyMilliseconds() + timeoutMs;
    while (!StopAsked()) {
        std::int64_t left = deadline - SteadyMilliseconds();
        if (left <= 0) return WatchEvent::Quiet;
        struct pollfd waits[2] = {{WakeReader(), POLLIN, 0}, {static_cast<int>(watch.handle), POLLIN, 0}};
        int n = poll(waits, watch.handle >= 0 ? 2 : 1, static_cast<int>(left));
        if (n < 0 && errno != EINTR) return WatchEvent::Quiet;
        if (waits[0].revents != 0) DrainWakes();
        if (watch.handle >= 0 && waits[1].revents != 0 && DrainEvents(watch)) {
            return WatchEvent::Changed;
        }
    }
    return WatchEvent::Stop;
}

void EndWatch(Watch& watch) {
    if (watch.handle >= 0) close(static_cast<int>(watch.handle));
    watch.handle = -1;
    watch.stale = watch.gone = watch.overflowed = false;
}

std::string FileStateOf(NameResolver& names, std::string_view dosName) {
    struct stat st;
    if (stat(ResolveName(names, dosName).path.c_str(), &st) != 0) return {};
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(NanosecondsOf(st.st_mtim)) + ":" + std::to_string(NanosecondsOf(st.st_ctim));
}

std::int64_t MillisecondsToMidnight() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    time_t seconds = now.tv_sec;
    struct tm local;
    std::memset(&local, 0, sizeof local);
    localtime_r(&seconds, &local);
    local.tm_mday += 1;
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    local.tm_isdst = -1;
    time_t midnight = mktime(&local);
    std::int64_t ms = (static_cast<std::int64_t>(midnight) - now.tv_sec) * 1000 - now.tv_nsec / 1000000;
    return ms > 0 ? ms : 1;
}

std::int64_t SteadyMilliseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace os
