// The platform seam on POSIX systems (Linux and the like).
//
// The host writes DOS names; here they become POSIX names: a drive letter maps through
// GLIMLIST_DRIVE_<X>, backslashes become slashes, and each component is found ignoring
// ASCII case when it does not exist exactly as written. Directory listings read for that
// are kept for the run, so a log full of mismatched names reads each directory once.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "platform/dos_names.h"
#include "platform/platform.h"
#include "platform/posix_shared.h"

extern char** environ;

// A 32-bit build without large-file support lists an upload past 2 GiB as missing, cannot open
// a log that size, fails case-blind lookups on file systems with 64-bit directory offsets and
// ends its dates in 2038. The build sets _FILE_OFFSET_BITS=64 and _TIME_BITS=64 to avoid that.
static_assert(sizeof(off_t) >= 8, "off_t must be 64 bits: build with -D_FILE_OFFSET_BITS=64");
static_assert(sizeof(time_t) >= 8, "time_t must be 64 bits: build with -D_TIME_BITS=64");

namespace os {
namespace {

// ---- error numbers ----------------------------------------------------------------------

constexpr std::uint16_t kFileNotFound = 2;
constexpr std::uint16_t kPathNotFound = 3;
constexpr std::uint16_t kAccessDenied = 5;
constexpr std::uint16_t kDiskFull = 101;

// The DOS error number for a failed call's errno (ENOENT is decided by the caller).
std::uint16_t DosError(int error) {
    switch (error) {
        case ENOENT: return kFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return kPathNotFound;
        case EMFILE:
        case ENFILE: return 4;
        case EACCES:
        case EPERM:
        case EISDIR: return kAccessDenied;
        case EBADF: return 6;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return kDiskFull;
        case EROFS: return 150;
        default: return 162;
    }
}

// ---- names ------------------------------------------------------------------------------

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Folded(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = FoldCase(c);
    return r;
}

// The POSIX spelling of a DOS name, before case resolution.
std::string PosixSpelling(std::string_view dosName) {
    std::string out = DriveMapped(dosName);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// One directory's entries, read once per run.
struct Listing {
    bool readable = false;
    std::vector<std::string> names;                               // in byte order
    std::unordered_set<std::string> exact;                        // every name as it stands
    std::unordered_map<std::string, std::string> smallestByFold;  // folded name -> smallest entry
};

std::unordered_map<std::string, Listing> g_listings;          // key: resolved directory
std::unordered_map<std::string, std::string> g_resolvedDirs;  // key: directory as spelled

std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// Folders that do not exist are remembered only up to this many: a log naming a million
// missing folders would otherwise hold a million empty listings.
constexpr std::size_t kMostRemembered = 4096;

const Listing& ListingOf(const std::string& dir) {
    static const Listing kUnreadable;
    auto found = g_listings.find(dir);
    if (found != g_listings.end()) return found->second;
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) {
        if (g_listings.size() >= kMostRemembered) return kUnreadable;
        return g_listings.emplace(dir, Listing()).first->second;
    }
    Listing listing;
    listing.readable = true;
    while (dirent* entry = readdir(d)) listing.names.emplace_back(entry->d_name);
    closedir(d);
    std::sort(listing.names.begin(), listing.names.end());
    for (const std::string& n : listing.names) {
        listing.exact.insert(n);
        listing.smallestByFold.emplace(Folded(n), n);  // keeps the first, the smallest
    }
    return g_listings.emplace(dir, std::move(listing)).first->second;
}

// The entry of a listing that is the name exactly, else equal ignoring case; "" if none.
std::string LookUp(const Listing& listing, const std::string& name) {
    if (listing.exact.count(name)) return name;
    auto match = listing.smallestByFold.find(Folded(name));
    return match == listing.smallestByFold.end() ? std::string() : match->second;
}

// Finds one component in a directory: exactly as written when it exists, else the smallest
// entry equal to it ignoring ASCII case, else as written. found says whether it exists.
std::string ResolveComponent(const std::string& dir, const std::string& name, bool& found) {
    found = true;
    if (name.empty() || name == "." || name == "..") return name;
    auto cached = g_listings.find(dir);
    if (cached == g_listings.end()) {
        struct stat st;
        if (lstat(Join(dir, name).c_str(), &st) == 0) return name;
        if (errno != ENOENT) {
            found = false;
            return name;
        }
    }
    std::string match = LookUp(ListingOf(dir), name);
    if (!match.empty()) return match;
    found = false;
    return name;
}

// Splits a POSIX spelling into its directory part and its last component.
void SplitLast(const std::string& path, std::string& dir, std::string& last) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        dir.clear();
        last = path;
    } else {
        dir = path.substr(0, slash + 1);
        last = path.substr(slash + 1);
    }
}

// The directory part with every component found as ResolveComponent finds it.
std::string ResolveDirectory(const std::string& spelled) {
    auto cached = g_resolvedDirs.find(spelled);
    if (cached != g_resolvedDirs.end()) return cached->second;
    std::string resolved;
    std::size_t at = 0;
    bool allFound = true;  // one that does not exist is kept only up to kMostRemembered
    if (!spelled.empty() && spelled[0] == '/') {
        resolved = "/";
        at = 1;
    }
    while (at < spelled.size()) {
        std::size_t slash = spelled.find('/', at);
        std::string part = spelled.substr(at, slash - at);
        if (!part.empty()) {
            bool found = false;
            resolved = Join(resolved, ResolveComponent(resolved, part, found));
            allFound = allFound && found;
        }
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    if (allFound || g_resolvedDirs.size() < kMostRemembered) g_resolvedDirs.emplace(spelled, resolved);
    return resolved;
}

// A name resolved for opening: its directory and its full path.
struct Resolved {
    std::string dir;
    std::string path;
};

Resolved ResolveName(std::string_view dosName) {
    std::string dirPart, last;
    SplitLast(PosixSpelling(dosName), dirPart, last);
    Resolved r;
    r.dir = ResolveDirectory(dirPart);
    bool found = false;
    r.path = Join(r.dir, ResolveComponent(r.dir, last, found));
    return r;
}

// The number for an open that failed with errno error: ENOENT is 2 when the directory that
// should hold the file exists, 3 when the path leading to it does not.
std::uint16_t OpenError(int error, const Resolved& r) {
    if (error != ENOENT) return DosError(error);
    struct stat st;
    const char* dir = r.dir.empty() ? "." : r.dir.c_str();
    if (stat(dir, &st) == 0 && S_ISDIR(st.st_mode)) return kFileNotFound;
    return kPathNotFound;
}

// True when the file exists and its permission bits grant write to no one: the DOS
// read-only attribute, which refuses write access to every user, root included.
bool IsReadOnly(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
}

// Opens path without waiting on a FIFO or device and keeps it only when it is an ordinary
// file: anything else gives 5 at once. The descriptor then blocks again as usual.
std::uint16_t OpenOrdinary(const Resolved& r, int flags, File& file) {
    int fd = open(r.path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && errno == ENXIO) return kAccessDenied;  // a FIFO with no reader, a device without its unit
    if (fd < 0) return OpenError(errno, r);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return kAccessDenied;
    }
    int status = fcntl(fd, F_GETFL);
    if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
        close(fd);
        return DosError(errno);
    }
    file.handle = fd;
    return 0;
}

// True when the name leads to something that exists and is no ordinary file.
bool IsNoOrdinaryFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

// ASCII-case-blind match of a DOS search pattern: ? is one character, * any run.
bool WildMatch(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// ---- console ------------------------------------------------------------------------------

constexpr std::size_t kConsoleBufferSize = 16384;
char g_consoleBuffer[kConsoleBufferSize];
volatile sig_atomic_t g_consoleBuffered = 0;  // bytes waiting in the buffer
bool g_consoleIsDevice = true;

std::uint16_t WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return DosError(errno);
        }
        if (n == 0) return kDiskFull;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

// The user break: the console's buffered text goes out, then the process ends with 255.
// Only async-signal-safe calls here.
extern "C" void OnUserBreak(int) {
    std::size_t left = static_cast<std::size_t>(g_consoleBuffered);
    const char* at = g_consoleBuffer;
    while (left > 0) {
        ssize_t n = write(STDOUT_FILENO, at, left);
        if (n <= 0) break;
        at += n;
        left -= static_cast<std::size_t>(n);
    }
    _exit(255);
}

void BlockBreaks(bool block) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGQUIT);
    sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

}  // namespace

// ---- the interface -------------------------------------------------------------------------

std::uint16_t DosErrorOf(int error) { return DosError(error); }

void ForgetNames() {
    g_listings.clear();
    g_resolvedDirs.clear();
}

std::string NativeName(std::string_view dosName) { return ResolveName(dosName).path; }

CommandLine CommandLineOf(int argc, char** argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) line.words.emplace_back(argv[i]);
    return line;
}

void StartConsole() {
    // A closed standard descriptor would be taken by the first file opened, and console
    // text would land in a host file. Hold each closed one with /dev/null opened for
    // reading, so writes to a closed standard output still fail (EBADF).
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            int held = open("/dev/null", O_RDONLY);
            if (held != fd && held >= 0) close(held);
        }
    }
    struct stat st;
    g_consoleIsDevice = isatty(STDOUT_FILENO) || (fstat(STDOUT_FILENO, &st) == 0 && S_ISCHR(st.st_mode));

    struct sigaction onBreak;
    std::memset(&onBreak, 0, sizeof onBreak);
    onBreak.sa_handler = OnUserBreak;
    sigemptyset(&onBreak.sa_mask);
    sigaddset(&onBreak.sa_mask, SIGINT);
    sigaddset(&onBreak.sa_mask, SIGQUIT);
    sigaction(SIGINT, &onBreak, nullptr);
    sigaction(SIGQUIT, &onBreak, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

std::uint16_t ConsoleWrite(std::string_view bytes) {
    if (g_consoleIsDevice) return WriteAll(STDOUT_FILENO, bytes.data(), bytes.size());
    if (static_cast<std::size_t>(g_consoleBuffered) + bytes.size() > kConsoleBufferSize) {
        if (std::uint16_t error = ConsoleFlush()) return error;
        if (bytes.size() > kConsoleBufferSize) return WriteAll(STDOUT_FILENO, bytes.data(), bytes.size());
    }
    std::size_t at = static_cast<std::size_t>(g_consoleBuffered);
    std::memcpy(g_consoleBuffer + at, bytes.data(), bytes.size());
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_consoleBuffered = static_cast<sig_atomic_t>(at + bytes.size());
    return 0;
}

std::uint16_t ConsoleFlush() {
    BlockBreaks(true);
    std::uint16_t error = WriteAll(STDOUT_FILENO, g_consoleBuffer, static_cast<std::size_t>(g_consoleBuffered));
    g_consoleBuffered = 0;
    BlockBreaks(false);
    return error;
}

std::uint16_t ConsoleWriteDirect(std::string_view bytes) { return WriteAll(STDOUT_FILENO, bytes.data(), bytes.size()); }

void EndProcess(std::uint8_t code) { _exit(code); }

std::string EnvironmentValue(std::string_view name) {
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view e(*entry);
        if (e.size() > name.size() && e.compare(0, name.size(), name) == 0 && e[name.size()] == '=') {
            return std::string(e.substr(name.size() + 1));
        }
    }
    return {};
}

LocalDate Today() {
    time_t now = time(nullptr);
    struct tm local;
    std::memset(&local, 0, sizeof local);
    localtime_r(&now, &local);
    return LocalDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday};
}

std::uint16_t OpenHostFile(std::string_view dosName, File& file) {
    Resolved r = ResolveName(dosName);
    if (IsReadOnly(r.path)) return kAccessDenied;
    std::uint16_t error = OpenOrdinary(r, O_RDWR, file);
    if (error == 150) error = OpenOrdinary(r, O_RDONLY, file);  // a read-only medium (EROFS)
    return error;
}

std::uint16_t OpenForReading(std::string_view dosName, File& file) {
    return OpenOrdinary(ResolveName(dosName), O_RDONLY, file);
}

std::uint16_t CreateForWriting(std::string_view dosName, File& file) {
    Resolved r = ResolveName(dosName);
    // Tested before the open, whose O_TRUNC would otherwise reach a device.
    if (IsReadOnly(r.path) || IsNoOrdinaryFile(r.path)) return kAccessDenied;
    if (std::uint16_t error = OpenOrdinary(r, O_WRONLY | O_CREAT | O_TRUNC, file)) return error;
    auto listing = g_listings.find(r.dir);
    if (listing != g_listings.end() && listing->second.readable) {
        std::string name = r.path.substr(r.path.rfind('/') == std::string::npos ? 0 : r.path.rfind('/') + 1);
        if (listing->second.exact.insert(name).second) {
            listing->second.names.insert(
                std::lower_bound(listing->second.names.begin(), listing->second.names.end(), name), name);
            auto& smallest = listing->second.smallestByFold[Folded(name)];
            if (smallest.empty() || name < smallest) smallest = name;
        }
    }
    return 0;
}

std::uint16_t ReadFromFile(File& file, void* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    char* at = static_cast<char*>(buffer);
    while (got < size) {
        ssize_t n = read(static_cast<int>(file.handle), at + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return DosError(errno);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return 0;
}

std::uint16_t MeasureFileSize(File& file, std::uint64_t& size) {
    struct stat st;
    if (fstat(static_cast<int>(file.handle), &st) != 0) return DosError(errno);
    size = static_cast<std::uint64_t>(st.st_size);
    return 0;
}

std::uint16_t WriteToFile(File& file, const void* data, std::size_t size) {
    return WriteAll(static_cast<int>(file.handle), static_cast<const char*>(data), size);
}

std::uint16_t CloseOpenFile(File& file) {
    int fd = static_cast<int>(file.handle);
    file.handle = -1;
    if (close(fd) != 0 && errno != EINTR) return DosError(errno);
    return 0;
}

bool EntryPresent(std::string_view dosPattern) {
    std::string dirPart, last;
    SplitLast(PosixSpelling(dosPattern), dirPart, last);
    if (last.empty()) return false;
    std::string dir = ResolveDirectory(dirPart);
    if (last.find_first_of("?*") != std::string::npos) {
        for (const std::string& name : ListingOf(dir).names) {
            if (WildMatch(last, name)) return true;
        }
        return false;
    }
    if (last == "." || last == "..") {
        struct stat st;
        return lstat(Join(dir, last).c_str(), &st) == 0;
    }
    // Found means lstat saw it or the directory's listing holds it: an entry of some kind.
    bool found = false;
    ResolveComponent(dir, last, found);
    return found;
}

}  // namespace os
