// The lock of a bulletin on POSIX systems: flock(2) on a lock file opened without following
// a link, /proc/locks for who holds it, a name checked to lead still to the file held, the
// wake pipe for a pause a stop cuts short, and getrandom(2).
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/platform_posix.h"

namespace os {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

std::uint16_t OpenLockFile(const std::string& path, std::intptr_t& handle, bool& ordinary, std::string& reason) {
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | flags, 0666);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        // A missing lock file keeps the first refusal (a read-only folder, say) as the reason.
        const int refused = errno;
        fd = open(path.c_str(), O_RDONLY | flags);
        if (fd < 0 && errno == ENOENT) errno = refused;
    }
    if (fd < 0) return FailedWith(reason, errno);
    struct stat st;
    ordinary = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ordinary) {
        close(fd);
        return 0;
    }
    handle = fd;
    return 0;
}

LockTry TryLockFile(std::intptr_t handle, std::uint16_t& error, std::string& reason) {
    if (flock(static_cast<int>(handle), LOCK_EX | LOCK_NB) == 0) return LockTry::Taken;
    if (errno == EWOULDBLOCK || errno == EINTR) return LockTry::Busy;
    error = FailedWith(reason, errno);
    return LockTry::Failed;
}

std::string LockHolder(std::intptr_t handle) {
    struct stat st;
    if (fstat(static_cast<int>(handle), &st) != 0) return {};
    // Each line: number, kind, mode, access, process, major:minor:inode (in hex, hex and
    // decimal), range.
    std::ifstream locks("/proc/locks");
    std::string line;
    char file[64];
    std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    while (std::getline(locks, line)) {
        std::istringstream words(line);
        std::string number, kind, mode, access, pid, locked;
        if (!(words >> number >> kind >> mode >> access >> pid >> locked) || kind != "FLOCK") continue;
        if (locked != file || pid == std::to_string(getpid())) continue;
        std::string name;
        std::getline(std::ifstream("/proc/" + pid + "/comm"), name);
        return "process " + pid + (name.empty() ? "" : " (" + name + ")");
    }
    return {};
}

bool StillLeadsTo(const std::string& path, std::intptr_t handle, bool folder) {
    struct stat atName, open;
    return lstat(path.c_str(), &atName) == 0 && fstat(static_cast<int>(handle), &open) == 0 &&
           (folder ? S_ISDIR(atName.st_mode) : S_ISREG(atName.st_mode)) && SameFile(atName, open);
}

std::uint16_t FailedWith(std::string& reason, int error) {
    reason = std::strerror(error);
    return DosErrorOfErrno(error);
}

void CloseHandleOf(std::intptr_t& handle) {
    if (handle >= 0) close(static_cast<int>(handle));
    handle = -1;
}

bool PauseUnlessStopped(int timeoutMs) {
    std::int64_t until = SteadyMilliseconds() + timeoutMs;
    while (!StopAsked()) {
        std::int64_t left = until - SteadyMilliseconds();
        if (left <= 0) return true;
        struct pollfd wake = {WakeReader(), POLLIN, 0};
        if (poll(&wake, 1, static_cast<int>(left)) > 0) DrainWakes();
    }
    return false;
}

void RandomBytes(unsigned char* bytes, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = getrandom(bytes + got, size - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
        if (n < 0 && errno != EINTR) break;
    }
    if (got == size) return;
    std::uint64_t mix = static_cast<std::uint64_t>(getpid()) * 0x9E3779B97F4A7C15u ^
                        static_cast<std::uint64_t>(SteadyMilliseconds()) ^ reinterpret_cast<std::uintptr_t>(&got);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(mix >>= 5);
}

}  // namespace os
