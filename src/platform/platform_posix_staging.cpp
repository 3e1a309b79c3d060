// The staging folder's primitives on POSIX systems: folders made 0700 and held open (flocked
// while in use, so that the sweep passes them by), what they hold listed, opened and removed
// by descriptor, and glimlist given the folder through /proc/self/fd.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform_posix.h"

namespace os {
namespace {

// Takes hold of folders by descriptor, so that later steps act on the folder that was opened even
// if its name comes to mean another. MakePrivateFolder and HoldFolder fill a HeldFolder, whose
// handle carries the flock and whose parent is the folder above. Files are then created, listed,
// opened and unlinked relative to that handle, and RemoveHeldFolder takes the emptied folder away
// and releases it. Device and inode numbers decide whether two ways lead to the same folder.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The group's name, or its number when it has none.
std::string GroupName(gid_t gid) {
    group entry, *found = nullptr;
    std::string buffer(16384, '\0');
    // An unknown group returns 0 with found left null, so both are checked; a failed lookup gives
    // the number too. The name lies in buffer and is copied out by the return.
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) return found->gr_name;
    return std::to_string(gid);
}

}  // namespace

// The link fact can be true only when the caller's stat did not follow links, as with lstat or
// AT_SYMLINK_NOFOLLOW.
EntryFacts FactsOfStat(const struct stat& st) {
    EntryFacts facts;
    facts.exists = true;
    facts.ordinary = S_ISREG(st.st_mode);
    facts.folder = S_ISDIR(st.st_mode);
    facts.link = S_ISLNK(st.st_mode);
    facts.ours = st.st_uid == geteuid();
    // Read-only means that nobody has a write bit: 0444 & 0222 is 0, while 0644 & 0222 leaves
    // 0200.
    facts.readOnly = (st.st_mode & 0222) == 0;
    facts.mode = static_cast<int>(st.st_mode & 07777);
    facts.links = static_cast<std::uint32_t>(st.st_nlink);
    facts.size = static_cast<std::uint64_t>(st.st_size);
    facts.owner = std::to_string(st.st_uid);
    facts.group = GroupName(st.st_gid);
    facts.groupId = static_cast<std::int64_t>(st.st_gid);
    return facts;
}

namespace {

// The entries of the folder open as fd, read through a descriptor of their own.
std::vector<std::string> NamesIn(int fd) {
    std::vector<std::string> names;
    // closedir also closes the descriptor it was given, so a duplicate is handed over and the
    // caller's fd stays open. Until fdopendir succeeds the duplicate must be closed here.
    int listed = dup(fd);
    DIR* listing = listed < 0 ? nullptr : fdopendir(listed);
    if (listing == nullptr) {
        if (listed >= 0) close(listed);
        return names;
    }
    while (dirent* entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(listing);
    return names;
}

// An empty dir means the current folder, in step with NativeNameIn, which then gives the bare
// name. Links are followed here, unlike with kFolderFlags.
int OpenFolder(const std::string& dir) {
    return open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// O_CLOEXEC is left out because the descriptor meant for glimlist must survive the exec; the other
// opens add it. O_NOFOLLOW makes a link put at the name fail to open.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK;

}  // namespace

// For example, /a/b gives /a, /a gives / and a bare name gives the current folder.
std::string NativeFolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NativeNameIn(const std::string& dir, std::string_view name) {
    return (dir.empty() || dir.back() == '/' ? dir : dir + "/") + std::string(name);
}

// On Made the folder holds three descriptors: parent, the flocked handle, and passed for glimlist.
// Taken leaves error and reason unset by this function; Failed fills both.
Making MakePrivateFolder(const std::string& dir, const std::string& name, HeldFolder& folder, std::uint16_t& error,
                         std::string& reason) {
    int dirfd = OpenFolder(dir);
    if (dirfd < 0) {
        error = FailedWith(reason, errno);
        return Making::Failed;
    }
    if (mkdirat(dirfd, name.c_str(), 0700) != 0) {
        // Kept before close, which may change errno.
        const int made = errno;
        close(dirfd);
        if (made == EEXIST) return Making::Taken;
        error = FailedWith(reason, made);
        return Making::Failed;
    }
    EntryFacts facts;
    folder.parent = dirfd;
    folder.path = NativeNameIn(dir, name);
    folder.name = name;
    int fd = openat(dirfd, name.c_str(), kFolderFlags | O_CLOEXEC);
    // No handle left: the empty folder is a leftover the next refresh removes; any other
    // failure means the folder was taken away at once.
    if (fd < 0 && (errno == EMFILE || errno == ENFILE || errno == ENOMEM)) {
        error = FailedWith(reason, errno);
        CloseHandleOf(folder.parent);
        return Making::Failed;
    }
    struct stat st;
    // Between mkdirat and this lock another process may already have locked the folder, which then
    // counts as taken.
    const bool inUse = fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (fd >= 0 && fstat(fd, &st) == 0) facts = FactsOfStat(st);
    // This user's, and nobody else's to enter: another folder put at the name meanwhile is not.
    if (inUse || !facts.ours || (facts.mode & 077) != 0 || !StillLeadsTo(folder.path, fd, true)) {
        if (fd >= 0) close(fd);
        CloseHandleOf(folder.parent);
        return Making::Taken;
    }
    folder.handle = fd;
    // Not closed on exec: glimlist reaches the folder through it. Opened apart from the
    // flocked one, so that a glimlist that outlives this refresh keeps no lock on it.
    int other = openat(dirfd, name.c_str(), kFolderFlags);
    struct stat held;
    // The name is opened a second time, so it may lead elsewhere by now; both descriptors must
    // show the same device and inode.
    if (other < 0 || fstat(other, &held) != 0 || !SameFile(held, st)) {
        const int why = errno;
        if (other >= 0) close(other);
        ReleaseFolder(folder);
        // Still 0 or more after the close, other tells that the open worked and a later check
        // failed, so errno matters only when it is negative.
        if (other >= 0 || !(why == EMFILE || why == ENFILE || why == ENOMEM)) return Making::Taken;
        error = FailedWith(reason, why);
        return Making::Failed;
    }
    folder.passed = other;
    return Making::Made;
}

std::uint16_t NameForProgram(const HeldFolder& folder, std::string_view, std::string_view inside, std::string& name,
                             std::string& reason) {
    // glimlist opens the folder held open, not a name that anyone who may write the
    // bulletin's folder could change on the way.
    const std::string through = "/proc/self/fd/" + std::to_string(folder.passed);
    struct stat reached, held;
    if (stat(through.c_str(), &reached) != 0 || fstat(static_cast<int>(folder.handle), &held) != 0 ||
        !SameFile(reached, held)) {
        reason = "/proc is not mounted, through which glimlist is given the staging folder";
        return kAccessDenied;
    }
    name = through + "/" + std::string(inside);
    return 0;
}

bool ProgramNameHoldsFolder() { return false; }

std::uint16_t CreatePrivateFile(const HeldFolder& folder, std::string_view inside, std::string& reason) {
    // O_EXCL refuses a name that exists already, even as a link, so the file is new and starts
    // with no access for others.
    int fd = openat(static_cast<int>(folder.handle), std::string(inside).c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return FailedWith(reason, errno);
    close(fd);
    return 0;
}

// A folder that cannot be opened gives the same empty list as one without entries.
std::vector<std::string> ListFolder(const std::string& dir) {
    int fd = OpenFolder(dir);
    if (fd < 0) return {};
    std::vector<std::string> names = NamesIn(fd);
    close(fd);
    return names;
}

EntryFacts FactsOfEntry(const std::string& dir, std::string_view name) {
    struct stat st;
    if (lstat(NativeNameIn(dir, name).c_str(), &st) != 0) return {};
    return FactsOfStat(st);
}

// False means either that the folder could not be opened or that another holds its lock; inUse
// tells which. On true the caller owns handle and parent, and the lock lasts while handle stays
// open.
bool HoldFolder(const std::string& dir, std::string_view name, HeldFolder& folder, EntryFacts& facts, bool& inUse) {
    inUse = false;
    int dirfd = OpenFolder(dir);
    if (dirfd < 0) return false;
    const std::string own(name);
    int fd = openat(dirfd, own.c_str(), kFolderFlags | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0) close(fd);
        close(dirfd);
        return false;
    }
    inUse = flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (inUse) {
        close(fd);
        close(dirfd);
        return false;
    }
    // Taken from the open descriptor, so the facts describe the locked folder and not whatever the
    // name leads to now.
    facts = FactsOfStat(st);
    folder.handle = fd;
    folder.parent = dirfd;
    folder.path = NativeNameIn(dir, name);
    folder.name = own;
    return true;
}

std::vector<std::pair<std::string, EntryFacts>> ListHeldFolder(const HeldFolder& folder) {
    std::vector<std::pair<std::string, EntryFacts>> entries;
    for (const std::string& name : NamesIn(static_cast<int>(folder.handle))) {
        struct stat st;
        EntryFacts facts;
        // An entry that vanished after the listing stays in the result with default facts.
        if (fstatat(static_cast<int>(folder.handle), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            facts = FactsOfStat(st);
        entries.emplace_back(name, facts);
    }
    return entries;
}

void RemoveInFolder(const HeldFolder& folder, std::string_view name) {
    // Without AT_REMOVEDIR this removes no folders, and a link goes itself, not its target.
    // Failure is not reported.
    unlinkat(static_cast<int>(folder.handle), std::string(name).c_str(), 0);
}

void RemoveHeldFolder(HeldFolder& folder) {
    struct stat atName, open;
    // The folder goes only if its name still leads to the one held open; another put there stays.
    // AT_REMOVEDIR needs it empty, so its files must be removed first. The release follows in
    // either case.
    if (folder.parent >= 0 &&
        fstatat(static_cast<int>(folder.parent), folder.name.c_str(), &atName, AT_SYMLINK_NOFOLLOW) == 0 &&
        fstat(static_cast<int>(folder.handle), &open) == 0 && S_ISDIR(atName.st_mode) && SameFile(atName, open)) {
        unlinkat(static_cast<int>(folder.parent), folder.name.c_str(), AT_REMOVEDIR);
    }
    ReleaseFolder(folder);
}

std::uint16_t OpenInFolder(const HeldFolder& folder, std::string_view name, std::intptr_t& handle, EntryFacts& found,
                           std::string& reason) {
    found = {};
    int fd = openat(static_cast<int>(folder.handle), std::string(name).c_str(),
                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // A missing name and a link both return 0 without setting handle, so the caller must look at
    // found before using it. O_NOFOLLOW reports a link as ELOOP.
    if (fd < 0 && errno == ENOENT) return 0;
    if (fd < 0 && errno == ELOOP) {
        found.exists = found.link = true;
        return 0;
    }
    if (fd < 0) return FailedWith(reason, errno);
    // Set before fstat, so the caller has the descriptor even when the facts fail.
    handle = fd;
    struct stat st;
    if (fstat(fd, &st) != 0) return FailedWith(reason, errno);
    found = FactsOfStat(st);
    return 0;
}

// The size of bytes on entry is the most to read, and afterwards the count read: 4096 asked at
// offset 10000 of a 12000-byte file leaves 2000, and 0 at its end. pread leaves the handle's own
// position alone.
std::uint16_t ReadAt(std::intptr_t handle, std::uint64_t offset, std::string& bytes, std::string& reason) {
    ssize_t n = pread(static_cast<int>(handle), bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0) return FailedWith(reason, errno);
    bytes.resize(static_cast<std::size_t>(n));
    return 0;
}

}  // namespace os
