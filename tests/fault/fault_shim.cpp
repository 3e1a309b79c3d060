// Preloaded into glimlist beside libfiu's POSIX wrappers (fiu_posix_preload.so) for the I/O
// failure sweep. It numbers every file and console call the program makes, writes each one
// with the file it touches to a trace, and makes exactly the n-th call fail with one errno.
//
// libfiu decides every failure: the shim enables libfiu's points for open, read, write,
// close, opendir, readdir and closedir with an external callback that says "fail" only for
// the armed call. stat, lstat and fstat have no libfiu wrapper, so the shim wraps them
// itself and asks libfiu through points of its own (glimlist/stat/...).
//
// GLIMFAULT_TRACE  file to append "index<TAB>call<TAB>target" lines to (target: the path,
//                  or the path the descriptor or directory stream was opened with)
// GLIMFAULT_NTH    the number (from 1) of the call to fail; 0 or unset fails none
// GLIMFAULT_ERRNO  the errno that call fails with
// GLIMFAULT_SHORT  "suffix:bytes:count": the first count reads (every one where count is -1)
//                  of a file whose name ends in suffix move at most bytes, as a read does
//                  that meets a record the host is writing
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fiu-control.h>
#include <fiu.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

bool g_ready = false;                        // set once the constructor is done: calls before it are not counted
int g_depth = 0;                             // calls made while the shim itself runs are not counted
long g_count = 0;                            // calls counted so far
long g_nth = 0;                              // the call to fail
long g_errno = 0;                            // and its errno
bool g_armed = false;                        // the call now running is the one to fail
int g_trace = -1;                            // trace file descriptor
std::map<int, std::string>* g_fds;           // open descriptors and their paths
std::map<const void*, std::string>* g_dirs;  // open directory streams and their paths
std::string* g_shortSuffix;                  // reads of a file named so are cut short
long g_shortBytes = 0;                       // to at most this many bytes
long g_shortLeft = 0;                        // this many more times (-1: always)

const char* const kFiuPoints[] = {
    "posix/io/oc/open",     "posix/io/oc/close",    "posix/io/rw/read",      "posix/io/rw/write",
    "posix/io/dir/opendir", "posix/io/dir/readdir", "posix/io/dir/closedir",
};
const char* const kStatPoints[] = {"glimlist/stat/stat", "glimlist/stat/lstat", "glimlist/stat/fstat"};

// libfiu's question for every enabled point: fail only the armed call, with its errno.
int FailArmedCall(const char*, int*, void** failinfo, unsigned int*) {
    if (!g_armed) return 0;
    g_armed = false;
    *failinfo = reinterpret_cast<void*>(g_errno);
    return 1;
}

void TraceRaw(const std::string& line) {
    if (g_trace >= 0) syscall(SYS_write, g_trace, line.data(), line.size());
}

// Numbers the call; true when it is the one to fail (armed for libfiu's callback).
bool Count(const char* call, const std::string& target) {
    if (!g_ready || g_depth > 0) return false;
    ++g_depth;
    ++g_count;
    TraceRaw(std::to_string(g_count) + "\t" + call + "\t" + target + "\n");
    g_armed = g_count == g_nth;
    --g_depth;
    return g_armed;
}

std::string FdTarget(int fd) {
    if (fd == STDOUT_FILENO) return "<stdout>";
    if (g_fds && g_fds->count(fd)) return g_fds->at(fd);
    return "<fd " + std::to_string(fd) + ">";
}

std::string DirTarget(const void* d) { return g_dirs && g_dirs->count(d) ? g_dirs->at(d) : "<dir>"; }

template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

long EnvNumber(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::strtol(v, nullptr, 10) : 0;
}

__attribute__((constructor)) void StartShim() {
    fiu_init(0);
    for (const char* point : kFiuPoints) fiu_enable_external(point, 1, nullptr, 0, FailArmedCall);
    for (const char* point : kStatPoints) fiu_enable_external(point, 1, nullptr, 0, FailArmedCall);
    g_fds = new std::map<int, std::string>;
    g_dirs = new std::map<const void*, std::string>;
    g_shortSuffix = new std::string;
    if (const char* cut = std::getenv("GLIMFAULT_SHORT")) {
        const std::string given = cut;
        const std::size_t first = given.find(':'), second = given.rfind(':');
        if (first != std::string::npos && second > first) {
            *g_shortSuffix = given.substr(0, first);
            g_shortBytes = std::strtol(given.c_str() + first + 1, nullptr, 10);
            g_shortLeft = std::strtol(given.c_str() + second + 1, nullptr, 10);
        }
    }
    g_nth = EnvNumber("GLIMFAULT_NTH");
    g_errno = EnvNumber("GLIMFAULT_ERRNO");
    if (const char* trace = std::getenv("GLIMFAULT_TRACE"))
        g_trace =
            static_cast<int>(syscall(SYS_openat, AT_FDCWD, trace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    g_ready = true;
}

// True when this read of the descriptor is one to cut short.
bool CutShort(int fd) {
    if (g_shortLeft == 0 || g_shortSuffix == nullptr || g_shortSuffix->empty()) return false;
    const std::string target = FdTarget(fd);
    if (target.size() < g_shortSuffix->size() ||
        target.compare(target.size() - g_shortSuffix->size(), g_shortSuffix->size(), *g_shortSuffix) != 0) {
        return false;
    }
    if (g_shortLeft > 0) --g_shortLeft;
    return true;
}

// A wrapped stat call: libfiu's own point decides whether the armed call fails.
int StatFailure(const char* point) {
    if (!g_armed || !fiu_fail(point)) return 0;
    errno = static_cast<int>(reinterpret_cast<long>(fiu_failinfo()));
    return -1;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    bool counted = g_ready && g_depth == 0;
    Count("open", path);
    int fd = Next<int (*)(const char*, int, ...)>("open")(path, flags, mode);
    int saved = errno;
    g_armed = false;
    if (counted && fd >= 0) (*g_fds)[fd] = path;
    errno = saved;
    return fd;
}

ssize_t read(int fd, void* buffer, size_t size) {
    Count("read", FdTarget(fd));
    if (CutShort(fd) && size > static_cast<size_t>(g_shortBytes)) size = static_cast<size_t>(g_shortBytes);
    ssize_t n = Next<ssize_t (*)(int, void*, size_t)>("read")(fd, buffer, size);
    g_armed = false;
    return n;
}

ssize_t write(int fd, const void* data, size_t size) {
    Count("write", FdTarget(fd));
    ssize_t n = Next<ssize_t (*)(int, const void*, size_t)>("write")(fd, data, size);
    g_armed = false;
    return n;
}

int close(int fd) {
    Count("close", FdTarget(fd));
    int r = Next<int (*)(int)>("close")(fd);
    int saved = errno;
    g_armed = false;
    if (g_fds) g_fds->erase(fd);
    errno = saved;
    return r;
}

DIR* opendir(const char* path) {
    bool counted = g_ready && g_depth == 0;
    Count("opendir", path);
    DIR* d = Next<DIR* (*)(const char*)>("opendir")(path);
    int saved = errno;
    g_armed = false;
    if (counted && d) (*g_dirs)[d] = path;
    errno = saved;
    return d;
}

struct dirent* readdir(DIR* d) {
    Count("readdir", DirTarget(d));
    struct dirent* e = Next<struct dirent* (*)(DIR*)>("readdir")(d);
    g_armed = false;
    return e;
}

int closedir(DIR* d) {
    Count("closedir", DirTarget(d));
    int r = Next<int (*)(DIR*)>("closedir")(d);
    int saved = errno;
    g_armed = false;
    if (g_dirs) g_dirs->erase(d);
    errno = saved;
    return r;
}

int stat(const char* path, struct stat* st) {
    Count("stat", path);
    if (int r = StatFailure("glimlist/stat/stat")) return r;
    return Next<int (*)(const char*, struct stat*)>("stat")(path, st);
}

int lstat(const char* path, struct stat* st) {
    Count("lstat", path);
    if (int r = StatFailure("glimlist/stat/lstat")) return r;
    return Next<int (*)(const char*, struct stat*)>("lstat")(path, st);
}

int fstat(int fd, struct stat* st) {
    Count("fstat", FdTarget(fd));
    if (int r = StatFailure("glimlist/stat/fstat")) return r;
    return Next<int (*)(int, struct stat*)>("fstat")(fd, st);
}

}  // extern "C"
