// The file calls on POSIX systems: opening the host's files, the header and the bulletin by
// their DOS names, reading, measuring, writing and closing, with errno in DOS numbers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "platform/platform_posix.h"

// A 32-bit build without large-file support lists an upload past 2 GiB as missing, cannot open
// a log that size and fails case-blind lookups on file systems with 64-bit directory offsets.
// The build sets _FILE_OFFSET_BITS=64 to avoid that.
static_assert(sizeof(off_t) >= 8, "off_t must be 64 bits: build with -D_FILE_OFFSET_BITS=64");

namespace os {
namespace {

// The number for an open that failed with errno error: ENOENT is 2 when the directory that
// should hold the file exists, 3 when the path leading to it does not.
std::uint16_t OpenError(int error, const NativeName& r) {
    if (error != ENOENT) return DosErrorOfErrno(error);
    struct stat st;
    const char* dir = r.dir.empty() ? "." : r.dir.c_str();
    if (stat(dir, &st) == 0 && S_ISDIR(st.st_mode)) return kFileNotFound;
    return kPathNotFound;
}

// Opens the name without waiting on a FIFO or device and keeps it only when it is an ordinary
// file: anything else gives 5 at once. The descriptor then blocks again as usual; st is what
// was opened.
std::uint16_t OpenOrdinary(const NativeName& r, int flags, File& file, struct stat& st) {
    int fd = open(r.path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && errno == ENXIO) return kAccessDenied;  // a FIFO with no reader, a device without its unit
    if (fd < 0) return OpenError(errno, r);
    if (fstat(fd, &st) != 0) {  // part of the open: it fails as the open would have
        int error = errno;
        close(fd);
        return OpenError(error, r);
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return kAccessDenied;
    }
    int status = fcntl(fd, F_GETFL);
    if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
        int error = errno;
        close(fd);
        return DosErrorOfErrno(error);
    }
    file.handle = fd;
    return 0;
}

// True when an open asking for write access must give 5 before it is tried: the name leads
// to a file whose permission bits grant write to no one (the DOS read-only attribute, which
// refuses every user, root included), or to something that is no ordinary file, which is then
// never opened at all.
bool RefusedAtOnce(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && ((st.st_mode & 0222) == 0 || !S_ISREG(st.st_mode));
}

// True when the file (path in the folder dirFd, or the open file dirFd itself when path is
// "") may only be appended to (chattr +a): an open for writing that does not append is
// refused with EPERM. Where the system cannot tell, it is not.
bool IsAppendOnly(int dirFd, const char* path) {
    struct statx attributes;
    if (statx(dirFd, path, *path == '\0' ? AT_EMPTY_PATH : 0, 0, &attributes) != 0) return false;
    return (attributes.stx_attributes_mask & attributes.stx_attributes & STATX_ATTR_APPEND) != 0;
}

// The name through which the file open as fd is asked about: that file itself through /proc,
// whatever is at its name now, or, where /proc is not mounted, the name it was opened by.
std::string HeldName(int fd, const std::string& path) {
    const std::string held = "/proc/self/fd/" + std::to_string(fd);
    return access(held.c_str(), F_OK) == 0 ? held : path;
}

// The errno with which an open of the file asking for read and write access is refused, 0
// when it is not: the system's own judgement (permission bits, ACLs, an immutable file, a
// read-only medium) asked without such an open and without another descriptor.
int ReadWriteRefusal(const std::string& name) {
    return faccessat(AT_FDCWD, name.c_str(), R_OK | W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// The errno with which the kernel refuses an open of the file open as fd (through /proc, so
// that it is that very file) asking for read and write access, found without such an open
// completing, so that no watcher sees a write: with a read lease held on fd, the open runs
// every check an open for writing meets (permission bits, ACLs, an immutable or append-only
// file, a read-only medium, and a sandbox's, Landlock's among them) and then stops at the
// lease with EWOULDBLOCK, before the file is open. The lease's break is signalled by SIGURG,
// which no one here handles and which is ignored by default. -1 where no lease can be taken
// (a file of another user's without CAP_LEASE, one open for writing elsewhere, a file system
// without leases) or the probe could not be made.
int LeasedRefusal(int fd, const std::string& held) {
    if (fcntl(fd, F_SETSIG, SIGURG) != 0 || fcntl(fd, F_SETLEASE, F_RDLCK) != 0) return -1;
    int probe = open(held.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // Only a refusal answers; a probe that failed otherwise (no descriptor left for it, an I/O
    // error) leaves the question to the access check, which needs no descriptor.
    const bool refused = probe < 0 && (errno == EACCES || errno == EPERM || errno == EROFS);
    const int refusal = probe >= 0 || errno == EWOULDBLOCK ? 0 : refused ? errno : -1;
    if (probe >= 0) close(probe);  // never seen: the lease keeps every such open from completing
    fcntl(fd, F_SETLEASE, F_UNLCK);
    fcntl(fd, F_SETSIG, 0);
    return refusal;
}

// The judgement of the file open as fd (opened by path, st what its open found) that an open of
// it asking for read and write access would give, with 5 or that open's error in error (0 when
// it would open).
HostFileAccess JudgeHeld(int fd, const struct stat& st, const std::string& path, std::uint16_t& error) {
    error = kAccessDenied;
    if (!S_ISREG(st.st_mode)) return HostFileAccess::NotOrdinary;
    if ((st.st_mode & 0222) == 0) return HostFileAccess::ReadOnly;
    const std::string name = HeldName(fd, path);
    int refusal = name != path ? LeasedRefusal(fd, name) : -1;
    if (refusal < 0) refusal = ReadWriteRefusal(name);
    // A read-only medium is read all the same, as the host's tools read it.
    if (refusal == EROFS) {
        error = 0;
        return HostFileAccess::Opens;
    }
    if ((refusal == 0 || refusal == EPERM) && IsAppendOnly(fd, "")) return HostFileAccess::AppendOnly;
    if (refusal == 0) {
        error = 0;
        return HostFileAccess::Opens;
    }
    if (refusal != EACCES && refusal != EPERM) {
        error = DosErrorOfErrno(refusal);
        return HostFileAccess::Failed;
    }
    const bool mayWrite = faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) == 0;
    return mayWrite ? HostFileAccess::Refused : HostFileAccess::NoWrite;
}

}  // namespace

std::uint16_t DosErrorOfErrno(int error) {
    switch (error) {
        case ENOENT: return kFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return kPathNotFound;
        case EMFILE:
        case ENFILE: return kNoHandleLeft;
        case EACCES:
        case EPERM:
        case EISDIR: return kAccessDenied;
        case EBADF: return kInvalidHandle;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return kShortWrite;
        case EROFS: return kWriteProtected;
        default: return kGeneralFailure;
    }
}

std::uint16_t WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return DosErrorOfErrno(errno);
        }
        if (n == 0) return kShortWrite;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

std::uint16_t OpenHostFile(NameResolver& names, std::string_view dosName, File& file) {
    std::uint16_t error = 0;
    OpenHostFileJudged(names, dosName, file, error);
    return error;
}

HostFileAccess OpenHostFileJudged(NameResolver& names, std::string_view dosName, File& file, std::uint16_t& error) {
    const NativeName r = ResolveName(names, dosName);
    error = kAccessDenied;
    struct stat st;
    const bool there = stat(r.path.c_str(), &st) == 0;
    if (there && !S_ISREG(st.st_mode)) return HostFileAccess::NotOrdinary;
    const bool searchRefused = !there && errno == EACCES;
    if ((error = OpenOrdinary(r, O_RDONLY, file, st)) != 0) {
        if (error == kFileNotFound || error == kPathNotFound) return HostFileAccess::Missing;
        if (searchRefused) return HostFileAccess::Unreachable;
        if (error != kAccessDenied) return HostFileAccess::Failed;
        if (stat(r.path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return HostFileAccess::NotOrdinary;
        return faccessat(AT_FDCWD, r.path.c_str(), W_OK, AT_EACCESS) == 0 ? HostFileAccess::NoRead
                                                                          : HostFileAccess::NoReadWrite;
    }
    const HostFileAccess access = JudgeHeld(static_cast<int>(file.handle), st, r.path, error);
    if (access != HostFileAccess::Opens) CloseOpenFile(file);
    return access;
}

std::uint16_t OpenForReading(NameResolver& names, std::string_view dosName, File& file) {
    struct stat st;
    return OpenOrdinary(ResolveName(names, dosName), O_RDONLY, file, st);
}

std::uint16_t CreateForWriting(NameResolver& names, std::string_view dosName, File& file) {
    NativeName r = ResolveName(names, dosName);
    // Tested before the open, whose O_TRUNC would otherwise reach a device.
    if (RefusedAtOnce(r.path)) return kAccessDenied;
    struct stat st;
    if (std::uint16_t error = OpenOrdinary(r, O_WRONLY | O_CREAT | O_TRUNC, file, st)) return error;
    NoteCreated(names, r);
    return 0;
}

std::uint16_t ReadFromFile(File& file, void* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    char* at = static_cast<char*>(buffer);
    while (got < size) {
        ssize_t n = read(static_cast<int>(file.handle), at + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return DosErrorOfErrno(errno);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return 0;
}

std::uint16_t MeasureFileSize(File& file, std::uint64_t& size) {
    struct stat st;
    if (fstat(static_cast<int>(file.handle), &st) != 0) return DosErrorOfErrno(errno);
    size = static_cast<std::uint64_t>(st.st_size);
    return 0;
}

std::uint16_t WriteToFile(File& file, const void* data, std::size_t size) {
    return WriteAll(static_cast<int>(file.handle), static_cast<const char*>(data), size);
}

std::uint16_t CloseOpenFile(File& file) {
    int fd = static_cast<int>(file.handle);
    file.handle = -1;
    if (close(fd) != 0 && errno != EINTR) return DosErrorOfErrno(errno);
    return 0;
}

}  // namespace os
