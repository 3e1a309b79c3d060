// The staging folder and the lock of a bulletin on POSIX systems: flock(2) on a lock file
// beside the bulletin, checked to be the file its name leads to; a folder of the refresh's own
// (mkdir 0700 under a random name, flocked while in use) that glimlist writes in through
// /proc/self/fd, so that no name anyone else can change lies on its way; and rename(2) from it
// over the shown bulletin (the file a link there points to) with its permission bits and group.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/platform_posix.h"
#include "platform/staging_name.h"

namespace os {
namespace {

// What a wait for the lock gives when a stop was asked for meanwhile.
constexpr std::uint16_t kStopped = 255;
// How often the lock is taken again because its name no longer led to the file locked. A
// lock file that keeps being removed beyond that cannot stop the refresh: it goes on with the
// lock it has, its bulletin its own either way in its staging folder.
constexpr int kLockTries = 100;
// The bulletin's name inside the staging folder, for the calls that take a C string.
constexpr const char* kInside = kStagingInside.data();
// How many random names are tried before the folder's making fails.
constexpr int kFolderTries = 16;

std::uint16_t Failed(Staging& staging, int error) {
    staging.reason = std::strerror(error);
    return DosErrorOfErrno(error);
}

std::uint16_t Refused(Staging& staging, std::string reason) {
    staging.reason = std::move(reason);
    return kAccessDenied;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when the name still leads, without a link, to the ordinary file open as fd.
bool StillTheFile(const std::string& path, int fd) {
    struct stat atName, open;
    return lstat(path.c_str(), &atName) == 0 && fstat(fd, &open) == 0 && S_ISREG(atName.st_mode) &&
           SameFile(atName, open);
}

// True when the name in the folder dirfd still leads, without a link, to the folder open as fd.
bool StillTheFolder(int dirfd, const char* name, int fd) {
    struct stat atName, open;
    return fstatat(dirfd, name, &atName, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &open) == 0 &&
           S_ISDIR(atName.st_mode) && SameFile(atName, open);
}

// True when this user follows the link (its lstat st, at path): one that root, this user or
// the owner of its folder made. Anyone else who may write the folder could otherwise point
// it at any file this user may write, as the kernel's protected_symlinks rule says.
bool TrustedLink(const std::string& path, const struct stat& st) {
    if (st.st_uid == 0 || st.st_uid == geteuid()) return true;
    std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat holder;
    return stat(folder.c_str(), &holder) == 0 && holder.st_uid == st.st_uid;
}

// The file a name finally leads to when it is a link (or a chain of them) that this user
// follows, else the name.
std::uint16_t FinalTarget(std::string path, std::string& target, Staging& staging) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = path;
            return 0;
        }
        if (!TrustedLink(path, st)) {
            return Refused(staging, "the link " + path + " is user " + std::to_string(st.st_uid) +
                                        "'s, not root's, this user's or its folder owner's: it is not followed");
        }
        std::string link(4096, '\0');
        ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return Failed(staging, n < 0 ? errno : ENAMETOOLONG);
        link.resize(static_cast<std::size_t>(n));
        if (link[0] != '/') {
            std::size_t slash = path.rfind('/');
            link = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + link;
        }
        path = link;
    }
    return Failed(staging, ELOOP);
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

// Opens the lock file for the lock, for reading where it may not be written (a lock on it
// holds all the same), and waits for the lock.
std::uint16_t TakeLock(const std::string& path, int& taken, Staging& staging) {
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | flags, 0666);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        // A missing lock file keeps the first refusal (a read-only folder, say) as the reason.
        const int refused = errno;
        fd = open(path.c_str(), O_RDONLY | flags);
        if (fd < 0 && errno == ENOENT) errno = refused;
    }
    if (fd < 0) return Failed(staging, errno);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return Refused(staging, "it is no ordinary file");
    }
    while (flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR && !StopAsked()) continue;
        int error = errno;
        close(fd);
        if (error != EINTR) return Failed(staging, error);
        staging.reason = "asked to stop";
        return kStopped;
    }
    taken = fd;
    return 0;
}

// Takes the lock at the name until the name still leads to the file locked once it is held.
std::uint16_t LockAt(const std::string& path, Staging& staging) {
    for (int tries = 0; tries < kLockTries; ++tries) {
        int fd = -1;
        if (std::uint16_t error = TakeLock(path, fd, staging)) return error;
        if (StillTheFile(path, fd) || tries + 1 == kLockTries) {
            staging.lock = fd;
            staging.lockPath = path;
            return 0;
        }
        close(fd);  // removed or replaced while it was waited for: the one there now counts
    }
    return 0;
}

// A new random staging folder name; where the kernel gives no random bytes, one of the
// process, the clock and the stack, which the exclusive mkdir keeps just as safe.
std::string RandomFolderName() {
    unsigned char bytes[kStagingRandomLength] = {};
    std::size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
        if (n < 0 && errno != EINTR) break;
    }
    if (got < sizeof bytes) {
        std::uint64_t mix = static_cast<std::uint64_t>(getpid()) * 0x9E3779B97F4A7C15u ^
                            static_cast<std::uint64_t>(SteadyMilliseconds()) ^ reinterpret_cast<std::uintptr_t>(&got);
        for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(mix >>= 5);
    }
    return StagingFolderNameOf(bytes);
}

// The entries of the folder open as fd, read through a descriptor of their own (nullptr when
// they cannot be read); closedir lets them go.
DIR* ListingOf(int fd) {
    int listed = dup(fd);
    DIR* listing = listed < 0 ? nullptr : fdopendir(listed);
    if (listing == nullptr && listed >= 0) close(listed);
    return listing;
}

// Removes what a staging folder holds (the files; it holds no folder) and the folder itself.
void RemoveFolder(int dirfd, const char* name, int fd) {
    DIR* listing = ListingOf(fd);
    if (listing == nullptr) return;
    while (dirent* entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            unlinkat(fd, entry->d_name, 0);
        }
    }
    closedir(listing);
    if (StillTheFolder(dirfd, name, fd)) unlinkat(dirfd, name, AT_REMOVEDIR);
}

// Removes the staging folders of this user in the folder that no refresh holds any more:
// those of refreshes that were killed before they could remove them.
void RemoveLeftovers(int dirfd) {
    DIR* listing = ListingOf(dirfd);
    if (listing == nullptr) return;
    while (dirent* entry = readdir(listing)) {
        if (!IsStagingFolderName(entry->d_name)) continue;
        int fd = openat(dirfd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st;
        if (fstat(fd, &st) == 0 && st.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0) {
            RemoveFolder(dirfd, entry->d_name, fd);
        }
        close(fd);
    }
    closedir(listing);
}

// Sets the refresh's error when an open of the new folder failed with openErrno because the
// system had no handle left (the empty folder is a leftover the next refresh removes); any
// other failure means the folder was taken away at once, and another name is tried.
void NoteOutOfHandles(int openErrno, Staging& staging, std::uint16_t& error) {
    if (openErrno == EMFILE || openErrno == ENFILE || openErrno == ENOMEM) error = Failed(staging, openErrno);
}

// Makes one staging folder under a new random name in the folder dirfd and holds it open and
// flocked, and open once more for glimlist; false, with nothing made, when the name was taken
// or the folder lost meanwhile.
bool MakeFolder(int dirfd, std::string& name, int& made, int& passed, Staging& staging, std::uint16_t& error) {
    name = RandomFolderName();
    if (mkdirat(dirfd, name.c_str(), 0700) != 0) {
        if (errno != EEXIST) error = Failed(staging, errno);
        return false;
    }
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK;
    int fd = openat(dirfd, name.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        NoteOutOfHandles(errno, staging, error);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 077) != 0 || flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        !StillTheFolder(dirfd, name.c_str(), fd)) {
        close(fd);
        return false;
    }
    // Not closed on exec: glimlist reaches the folder through it. Opened apart from the
    // flocked one, so that a glimlist that outlives this refresh keeps no lock on it.
    int other = openat(dirfd, name.c_str(), flags);
    const int otherErrno = errno;
    struct stat held;
    if (other < 0 || fstat(other, &held) != 0 || !SameFile(held, st)) {
        if (other >= 0) close(other);
        close(fd);
        if (other < 0) NoteOutOfHandles(otherErrno, staging, error);
        return false;
    }
    made = fd;
    passed = other;
    return true;
}

}  // namespace

std::uint16_t LockBulletin(NameResolver& names, std::string_view lockDos, Staging& staging) {
    return LockAt(ResolveName(names, lockDos).path, staging);
}

std::uint16_t KeepLock(Staging& staging) {
    int fd = static_cast<int>(staging.lock);
    if (StillTheFile(staging.lockPath, fd)) return 0;
    close(fd);
    staging.lock = -1;
    return LockAt(staging.lockPath, staging);
}

std::uint16_t CheckShownWritable(NameResolver& names, std::string_view shownDos, Staging& staging) {
    std::string target;
    if (std::uint16_t error = FinalTarget(ResolveName(names, shownDos).path, target, staging)) return error;
    struct stat st;
    if (stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;  // nothing there to keep as it is
    if ((st.st_mode & 0222) == 0) return Refused(staging, "it is read-only for every user");
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return Failed(staging, errno);
    return 0;
}

std::uint16_t CreateStaging(NameResolver& names, std::string_view shownDos, Staging& staging) {
    const NativeName shown = ResolveName(names, shownDos);
    const std::string dir = shown.dir.empty() ? std::string(".") : shown.dir;
    int dirfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0) return Failed(staging, errno);
    RemoveLeftovers(dirfd);
    std::uint16_t error = 0;
    std::string name;
    int fd = -1, passed = -1;
    bool made = false;
    for (int tries = 0; tries < kFolderTries && error == 0 && !made; ++tries) {
        made = MakeFolder(dirfd, name, fd, passed, staging, error);
    }
    close(dirfd);
    if (!made) return error != 0 ? error : Refused(staging, "each new name was taken at once");
    staging.folder = fd;
    staging.passed = passed;
    staging.folderPath = (shown.dir.empty() || shown.dir.back() == '/' ? shown.dir : shown.dir + "/") + name;
    staging.path = staging.folderPath + "/" + kInside;
    // glimlist opens the folder it holds open, not a name that anyone who may write the
    // bulletin's folder could change on the way.
    staging.forProgram = "/proc/self/fd/" + std::to_string(passed) + "/" + kInside;
    struct stat through, held;
    if (stat(("/proc/self/fd/" + std::to_string(passed)).c_str(), &through) != 0 || fstat(fd, &held) != 0 ||
        !SameFile(through, held)) {
        return Refused(staging, "/proc is not mounted, through which glimlist is given the staging folder");
    }
    return 0;
}

std::uint16_t InspectStaging(Staging& staging, std::size_t tailSize, StagedBulletin& found) {
    found = {};
    int fd =
        openat(static_cast<int>(staging.folder), kInside, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno == ENOENT) {
        found.ours = true;  // glimlist made no bulletin
        return 0;
    }
    if (fd < 0) return errno == ELOOP ? 0 : Failed(staging, errno);
    staging.handle = fd;
    struct stat st;
    if (fstat(fd, &st) != 0) return Failed(staging, errno);
    found.ours = S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1;
    if (!found.ours) return 0;
    found.size = static_cast<std::uint64_t>(st.st_size);
    found.tail.assign(static_cast<std::size_t>(std::min<std::uint64_t>(found.size, tailSize)), '\0');
    if (found.tail.empty()) return 0;
    ssize_t n = pread(fd, found.tail.data(), found.tail.size(), static_cast<off_t>(found.size - found.tail.size()));
    if (n < 0) return Failed(staging, errno);
    found.tail.resize(static_cast<std::size_t>(n));
    return 0;
}

std::uint16_t PublishStaging(NameResolver& names, Staging& staging, std::string_view shownDos, std::string& note) {
    int fd = static_cast<int>(staging.handle);
    std::string target;
    if (std::uint16_t error = FinalTarget(ResolveName(names, shownDos).path, target, staging)) return error;
    struct stat shown, mine;
    if (fstat(fd, &mine) != 0) return Failed(staging, errno);
    if (stat(target.c_str(), &shown) == 0) {
        if (!S_ISREG(shown.st_mode)) return Refused(staging, "it is no ordinary file");  // a folder, FIFO or device
        // Never a set-user-ID, set-group-ID or sticky bit: whoever may write the folder could
        // put them on a file there and so get a program that runs as this user.
        if (fchmod(fd, shown.st_mode & 0777) != 0) return Failed(staging, errno);
        if (shown.st_gid != mine.st_gid && fchown(fd, static_cast<uid_t>(-1), shown.st_gid) != 0) {
            note = target + " now has group " + GroupName(mine.st_gid) + " instead of " + GroupName(shown.st_gid) +
                   ", which this user may not give it (under systemd: Group=" + GroupName(shown.st_gid) +
                   " in a drop-in of the service)";
        }
    } else if (fchmod(fd, NewFileMode()) != 0) {
        return Failed(staging, errno);
    }
    if (fsync(fd) != 0) return Failed(staging, errno);
    if (renameat(static_cast<int>(staging.folder), kInside, AT_FDCWD, target.c_str()) != 0) {
        return Failed(staging, errno);
    }
    return 0;
}

void DiscardStaging(Staging& staging) {
    if (staging.handle >= 0) close(static_cast<int>(staging.handle));
    staging.handle = -1;
    if (staging.passed >= 0) close(static_cast<int>(staging.passed));
    staging.passed = -1;
    if (staging.folder < 0) return;
    int fd = static_cast<int>(staging.folder);
    std::size_t slash = staging.folderPath.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".") : staging.folderPath.substr(0, slash + 1);
    int dirfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd >= 0) {
        RemoveFolder(dirfd, staging.folderPath.c_str() + (slash == std::string::npos ? 0 : slash + 1), fd);
        close(dirfd);
    }
    close(fd);
    staging.folder = -1;
}

void UnlockBulletin(Staging& staging) {
    if (staging.lock >= 0) close(static_cast<int>(staging.lock));
    staging.lock = -1;
}

}  // namespace os
