// The staging file and the lock of a bulletin on POSIX systems: an exclusive create that
// never follows a link, flock(2) on a lock file beside the bulletin, and rename(2) over the
// shown bulletin (the file a link there points to) with its permission bits and group.
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform_posix.h"

namespace os {
namespace {

// What a wait for the lock gives when a stop was asked for meanwhile.
constexpr std::uint16_t kStopped = 255;

// True when the name still leads, without a link, to the file open as fd.
bool StillTheFile(const std::string& path, int fd) {
    struct stat atName, open;
    return lstat(path.c_str(), &atName) == 0 && fstat(fd, &open) == 0 && S_ISREG(atName.st_mode) &&
           atName.st_dev == open.st_dev && atName.st_ino == open.st_ino;
}

// The file a name finally leads to when it is a link (or a chain of them), else the name.
std::uint16_t FinalTarget(std::string path, std::string& target) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = path;
            return 0;
        }
        std::string link(4096, '\0');
        ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return DosErrorOfErrno(n < 0 ? errno : ENAMETOOLONG);
        link.resize(static_cast<std::size_t>(n));
        if (link[0] != '/') {
            std::size_t slash = path.rfind('/');
            link = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + link;
        }
        path = link;
    }
    return kPathNotFound;  // a loop of links
}

// The group's name, or its number when it has none.
std::string GroupName(gid_t gid) {
    group entry, *found = nullptr;
    std::string buffer(16384, '\0');
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) return found->gr_name;
    return std::to_string(gid);
}

mode_t NewFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::uint16_t LockBulletin(NameResolver& names, std::string_view lockDos, Staging& staging) {
    std::string path = ResolveName(names, lockDos).path;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return DosErrorOfErrno(errno);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return kAccessDenied;
    }
    while (flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR && !StopAsked()) continue;
        int error = errno;
        close(fd);
        return error == EINTR ? kStopped : DosErrorOfErrno(error);
    }
    staging.lock = fd;
    return 0;
}

std::uint16_t CreateStaging(NameResolver& names, std::string_view stagingDos, Staging& staging) {
    std::string path = ResolveName(names, stagingDos).path;
    if (unlink(path.c_str()) != 0 && errno != ENOENT) return DosErrorOfErrno(errno);
    // Readable by its owner only until it is put in place with the shown one's bits.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) return DosErrorOfErrno(errno);
    staging.handle = fd;
    staging.path = path;
    return 0;
}

std::uint16_t InspectStaging(Staging& staging, std::size_t tailSize, bool& ours, std::uint64_t& size,
                             std::string& tail) {
    int fd = static_cast<int>(staging.handle);
    ours = StillTheFile(staging.path, fd);
    struct stat st;
    if (fstat(fd, &st) != 0) return DosErrorOfErrno(errno);
    size = static_cast<std::uint64_t>(st.st_size);
    tail.assign(size < tailSize ? static_cast<std::size_t>(size) : tailSize, '\0');
    if (tail.empty()) return 0;
    ssize_t n = pread(fd, tail.data(), tail.size(), static_cast<off_t>(size - tail.size()));
    if (n < 0) return DosErrorOfErrno(errno);
    tail.resize(static_cast<std::size_t>(n));
    return 0;
}

std::uint16_t PublishStaging(NameResolver& names, Staging& staging, std::string_view shownDos, std::string& note) {
    int fd = static_cast<int>(staging.handle);
    std::string target;
    if (std::uint16_t error = FinalTarget(ResolveName(names, shownDos).path, target)) return error;
    struct stat shown, mine;
    if (fstat(fd, &mine) != 0) return DosErrorOfErrno(errno);
    if (stat(target.c_str(), &shown) == 0) {
        if (!S_ISREG(shown.st_mode)) return kAccessDenied;  // a directory, FIFO or device stays
        if (fchmod(fd, shown.st_mode & 07777) != 0) return DosErrorOfErrno(errno);
        if (shown.st_gid != mine.st_gid && fchown(fd, static_cast<uid_t>(-1), shown.st_gid) != 0) {
            note = target + " now has group " + GroupName(mine.st_gid) + " instead of " + GroupName(shown.st_gid) +
                   ", which this user may not give it (under systemd: Group=" + GroupName(shown.st_gid) +
                   " in a drop-in of the service)";
            fchmod(fd, shown.st_mode & 0777);  // no set-group-ID bit for another group
        }
    } else if (fchmod(fd, NewFileMode()) != 0) {
        return DosErrorOfErrno(errno);
    }
    if (fsync(fd) != 0) return DosErrorOfErrno(errno);
    if (rename(staging.path.c_str(), target.c_str()) != 0) return DosErrorOfErrno(errno);
    close(fd);
    staging.handle = -1;
    staging.path.clear();
    return 0;
}

void DiscardStaging(Staging& staging) {
    if (staging.handle < 0) return;
    int fd = static_cast<int>(staging.handle);
    if (StillTheFile(staging.path, fd)) unlink(staging.path.c_str());
    close(fd);
    staging.handle = -1;
    staging.path.clear();
}

void UnlockBulletin(Staging& staging) {
    if (staging.lock >= 0) close(static_cast<int>(staging.lock));
    staging.lock = -1;
}

}  // namespace os
