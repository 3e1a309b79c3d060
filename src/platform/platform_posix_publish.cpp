// The shown bulletin on POSIX systems: its facts from stat(2), a link on its way from
// lstat(2) and readlink(2), access(2) for writing, its permission bits and group given to the
// new bulletin, and renameat(2) from the staging folder over it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform_posix.h"

namespace os {

// Looks at the file to be replaced and then puts the new one over it. FactsOfFile follows links,
// while LinkAt reads a single link and tells where it leads. SetModeAndGroup needs the new file's
// open handle, so it comes before ReplaceWith, which gives that handle up after the rename.
EntryFacts FactsOfFile(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return {};
    return FactsOfStat(st);
}

std::uint16_t LinkAt(const std::string& path, LinkFacts& facts, std::string& reason) {
    facts = {};
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    facts.link = true;
    facts.byAdministrator = st.st_uid == 0;
    facts.byThisUser = st.st_uid == geteuid();
    struct stat holder;
    facts.byFolderOwner = stat(NativeFolderOf(path).c_str(), &holder) == 0 && holder.st_uid == st.st_uid;
    facts.owner = std::to_string(st.st_uid);
    std::string link(4096, '\0');
    ssize_t n = readlink(path.c_str(), link.data(), link.size());
    // readlink cuts a long target short without an error, so a result that fills all 4096 bytes
    // counts as too long.
    if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return FailedWith(reason, n < 0 ? errno : ENAMETOOLONG);
    link.resize(static_cast<std::size_t>(n));
    // A relative target starts from the link's own folder: /a/b pointing to c gives /a/c.
    if (link[0] != '/') {
        std::size_t slash = path.rfind('/');
        link = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + link;
    }
    facts.target = link;
    return 0;
}

std::uint16_t MayWrite(const std::string& path, std::string& reason) {
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return FailedWith(reason, errno);
    return 0;
}

int NewFileMode() {
    // The mask can be read only by setting it, so it is put back at once; 022 gives 0644.
    mode_t mask = umask(0);
    umask(mask);
    return static_cast<int>(0666 & ~mask);
}

std::uint16_t SetModeAndGroup(std::intptr_t handle, int mode, std::int64_t groupId, bool& groupKept,
                              std::string& reason) {
    const int fd = static_cast<int>(handle);
    groupKept = true;
    if (mode >= 0 && fchmod(fd, static_cast<mode_t>(mode)) != 0) return FailedWith(reason, errno);
    struct stat st;
    // A negative groupId asks for no change, and a group already right needs no fchown.
    if (groupId < 0 || (fstat(fd, &st) == 0 && st.st_gid == static_cast<gid_t>(groupId))) return 0;
    // A refused group change is no error: only groupKept tells of it.
    groupKept = fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(groupId)) == 0;
    return 0;
}

std::uint16_t ReplaceWith(const HeldFolder& folder, std::string_view name, std::intptr_t& handle,
                          const std::string& target, std::string& reason) {
    // The data goes to disk before the rename, or a crash could leave the target name on
    // incomplete contents.
    if (fsync(static_cast<int>(handle)) != 0) return FailedWith(reason, errno);
    if (renameat(static_cast<int>(folder.handle), std::string(name).c_str(), AT_FDCWD, target.c_str()) != 0) {
        return FailedWith(reason, errno);
    }
    CloseHandleOf(handle);
    return 0;
}

}  // namespace os
