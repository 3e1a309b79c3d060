// Names walked one folder at a time on POSIX systems: each folder opened beneath the one
// before with O_NOFOLLOW (O_PATH, so that search permission is enough), a link read where it
// lies, and the held folder named through /proc/self/fd.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/link_seam.h"
#include "platform/platform_posix.h"

namespace os {

std::vector<std::string> NameParts(std::string_view path, std::string& root) {
    root.clear();  // assigned a character, not a literal: GCC 12 sees an overlap in that at -O2
    if (!path.empty() && path.front() == '/') root.push_back('/');
    std::vector<std::string> parts;
    for (std::size_t at = 0; at <= path.size();) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        if (end > at) parts.emplace_back(path.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

std::string JoinName(std::string_view folder, std::string_view part) {
    if (folder.empty()) return std::string(part);
    return std::string(folder) + (folder.back() == '/' ? "" : "/") + std::string(part);
}

std::uint16_t OpenWalkStart(std::string_view root, std::intptr_t& folder, std::string& reason) {
    int fd = open(root.empty() ? "." : "/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return DosErrorOfErrno(errno);
    }
    folder = fd;
    return 0;
}

std::uint16_t LookBeneath(std::intptr_t folder, std::string_view name, NameAt& found, std::string& reason) {
    found = {};
    const std::string part(name);
    const int dirfd = static_cast<int>(folder);
    int fd = openat(dirfd, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        found.kind = NameKind::Folder;
        found.folder = fd;
        return 0;
    }
    if (errno == ENOENT) return 0;
    if (errno != ENOTDIR && errno != ELOOP) {  // a link or a file gives these; anything else is a failure
        reason = std::strerror(errno);
        return DosErrorOfErrno(errno);
    }
    struct stat st;
    if (fstatat(dirfd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return 0;
        reason = std::strerror(errno);
        return DosErrorOfErrno(errno);
    }
    if (!S_ISLNK(st.st_mode)) {
        found.kind = NameKind::Other;  // a file, or a folder put there since the open
        return 0;
    }
    std::string link(4096, '\0');
    ssize_t n = readlinkat(dirfd, part.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) {
        reason = std::strerror(n < 0 ? errno : ENAMETOOLONG);
        return n < 0 ? DosErrorOfErrno(errno) : kPathNotFound;
    }
    link.resize(static_cast<std::size_t>(n));
    found.kind = NameKind::Link;
    found.target = link;
    found.owner = std::to_string(st.st_uid);
    found.ownerIsSystem = st.st_uid == 0;
    return 0;
}

std::string FolderOwner(std::intptr_t folder) {
    struct stat st;
    if (fstat(static_cast<int>(folder), &st) != 0) return {};
    return std::to_string(st.st_uid);
}

std::string ThisUser() { return std::to_string(geteuid()); }

std::string NameBeneath(std::intptr_t folder, std::string_view part, std::string_view) {
    return "/proc/self/fd/" + std::to_string(folder) + "/" + std::string(part);
}

std::uint16_t OpenFileBeneath(std::intptr_t folder, std::string_view part, std::intptr_t& file, std::string& reason) {
    const std::string name(part);
    const int dirfd = static_cast<int>(folder);
    struct stat st;
    // Looked at first: a FIFO or device is never opened.
    if (fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
        reason = S_ISLNK(st.st_mode) ? "a link was put in its place" : "it is no ordinary file";
        return kAccessDenied;
    }
    // Not closed on exec: the program started reads the file through it.
    int fd = openat(dirfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        reason = std::strerror(errno);
        return errno == ELOOP ? kAccessDenied : DosErrorOfErrno(errno);
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        reason = "it is no ordinary file";
        return kAccessDenied;
    }
    file = fd;
    return 0;
}

std::string NameOfOpenFile(std::intptr_t file, std::string_view) { return "/proc/self/fd/" + std::to_string(file); }

void CloseFolder(std::intptr_t folder) {
    if (folder >= 0) close(static_cast<int>(folder));
}

}  // namespace os
