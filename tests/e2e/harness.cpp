/*
 * Runs glimlist and its helper programs as child processes for the end-to-end tests and collects
 * their exit status and output. Children are started through Spawn, which sets up arguments,
 * descriptors, signals and terminal, and are collected by Reap, which enforces the time limit.
 * Output sent to a file is read back after Reap, when it is complete; pipe and terminal output is
 * drained before it, so that the child cannot block on a full buffer. HostTest supplies the
 * temporary root and the environment these runs work in.
 */
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <semaphore.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace e2e {

namespace {

// A variable that is set but empty counts as unset and yields the fallback, which must not be
// null.
std::string Env(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

std::string Program() { return Env("GLIMLIST_BIN", GLIMLIST_BIN_DEFAULT); }

// GLIMLIST_EMULATOR wins over GLIMLIST_LOADER; an empty result means the program is started
// directly.
std::string Runner() { return Env("GLIMLIST_EMULATOR", Env("GLIMLIST_LOADER", "").c_str()); }

// With a runner R, program P and words {"1", "B"}, this gives R P 1 B; with native set, or with no
// runner, it gives P 1 B.
std::vector<std::string> Argv(const std::vector<std::string>& words, const std::string& program, bool native) {
    std::vector<std::string> argv;
    if (!native && !Runner().empty()) argv.push_back(Runner());
    argv.push_back(program);
    argv.insert(argv.end(), words.begin(), words.end());
    return argv;
}

std::vector<std::string> EnvList(const std::map<std::string, std::string>& env) {
    std::vector<std::string> list;
    for (const auto& [name, value] : env) list.push_back(name + "=" + value);
    return list;
}

// Starts the program with posix_spawn, which qemu-user runs where a forked child of an
// emulated test would crash; stdoutFd (or a closed stdout when closeStdout) becomes fd 1,
// stdinFd (else /dev/null) fd 0 and stderrFd (else this process's) fd 2; with ctty, the
// program leads a session of its own on that terminal. Yields -1 when it cannot start.
pid_t Spawn(const std::vector<std::string>& words, const std::map<std::string, std::string>& env, const fs::path& cwd,
            int stdoutFd, bool closeStdout, int ctty, const std::string& program = Program(), bool native = false,
            int stdinFd = -1, int stderrFd = -1) {
    // The pointer arrays built below point into these strings, so both vectors must stay alive and
    // unchanged until posix_spawn returns.
    std::vector<std::string> argv = Argv(words, program, native), envp = EnvList(env);
    std::vector<char*> a, e;
    for (auto& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    for (auto& s : envp) e.push_back(s.data());
    e.push_back(nullptr);
    const char* terminal = ctty >= 0 ? ttyname(ctty) : nullptr;
    if (ctty >= 0 && terminal == nullptr) {
        ADD_FAILURE() << "ttyname: " << std::strerror(errno);
        return -1;
    }
    // ttyname hands back a static buffer that a later call may overwrite, so the name is copied.
    const std::string terminalName = terminal ? terminal : "";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries out the file actions in the order they are added and before the exec, so a
    // relative program path is looked up from cwd.
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    if (stdinFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    if (stderrFd >= 0) posix_spawn_file_actions_adddup2(&actions, stderrFd, 2);
    if (closeStdout) {
        // stdoutFd is ignored in this case, which lets callers pass -1 along with closeStdout.
        posix_spawn_file_actions_addclose(&actions, 1);
    } else {
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    }
    // Opened by the new session's leader, the terminal becomes its controlling one.
    if (ctty >= 0) posix_spawn_file_actions_addopen(&actions, 3, terminalName.c_str(), O_RDWR, 0);
    // This must come after the terminal is opened as descriptor 3: closing it again leaves it the
    // controlling terminal. It also keeps stray descriptors of the test process, such as pipe
    // ends, out of the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);  // the standard descriptors only

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&none);
    // Ignored signals stay ignored across an exec. Resetting these two gives the program the
    // default SIGINT and SIGPIPE behaviour whatever the test process has set, and the empty mask
    // leaves no signal blocked.
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    // The new session is created before the file actions run, so the terminal is opened by a
    // session leader that has no controlling terminal yet.
    if (ctty >= 0) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attributes, flags);

    pid_t pid = -1;
    // posix_spawn returns the error number instead of setting errno, and a[0] is taken as a path,
    // with no search through PATH.
    const int error = posix_spawn(&pid, a[0], &actions, &attributes, a.data(), e.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        ADD_FAILURE() << "cannot start " << a[0] << " in " << cwd << ": " << std::strerror(error);
        return -1;
    }
    return pid;
}

// libfaketime preloaded with no faketime wrapper before it keeps its clock in a semaphore and
// shared memory named by the process's pid, and removes them only on a normal exit; glimlist
// ends with _exit, so they stay, and a later process given the same pid under libfaketime (a
// machine with pid_max 32768 hands pids out again within a run) fails to start. Removes them
// once the process is gone.
void ForgetFakeClock(pid_t pid) {
    // A run without libfaketime has no such names; the unlinks then fail and their results are
    // ignored.
    const std::string id = std::to_string(pid);
    sem_unlink(("/faketime_sem_" + id).c_str());
    shm_unlink(("/faketime_shm_" + id).c_str());
}

// Polls every 2 ms until the child ends. At the deadline it kills the child and records a test
// failure, and the result then normally carries SIGKILL as its signal. Exit code and signal
// exclude each other, so the one that does not apply keeps its default from RunResult.
RunResult Reap(pid_t pid, int timeoutSeconds) {
    RunResult r;
    // Going on with -1 would be harmful: waitpid would take it as any child, and kill as every
    // process it may signal.
    if (pid <= 0) return r;  // it never started, which Spawn has reported
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (true) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Blocks until the killed child is collected, so no zombie is left and status is
            // filled in for the checks below.
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the program did not end within " << timeoutSeconds << " s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ForgetFakeClock(pid);
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    return r;
}

}  // namespace

// Copies this process's environment without SYSTEM and the GLIMLIST_ variables, so settings meant
// for the harness or the host do not reach the program. HostTest::SetUp then adds the values a
// test needs.
std::map<std::string, std::string> BaseEnvironment() {
    std::map<std::string, std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        std::string e(*entry);
        // Splits at the first equals sign, so a value may contain more: "A=b=c" becomes the name A
        // with the value "b=c".
        std::size_t eq = e.find('=');
        if (eq == std::string::npos) continue;
        std::string name = e.substr(0, eq);
        if (name == "SYSTEM" || name.rfind("GLIMLIST_", 0) == 0) continue;
        env[name] = e.substr(eq + 1);
    }
    return env;
}

std::string ProgramFile() { return Program(); }

bool Emulated() { return !Env("GLIMLIST_EMULATOR", "").empty(); }

bool ForeignProgram() { return Emulated() || !Env("GLIMLIST_LOADER", "").empty(); }

// Looks through the ELF program headers for an interpreter entry, the mark of a dynamically linked
// program. A file that is not ELF, or is shorter than the 52 bytes of a 32-bit header, yields
// false.
bool StaticProgram() {
    std::ifstream in(Program(), std::ios::binary);
    std::string elf(64 * 1024, '\0');
    in.read(elf.data(), static_cast<std::streamsize>(elf.size()));
    elf.resize(static_cast<std::size_t>(in.gcount()));
    if (elf.size() < 52 || elf.compare(0, 4,
                                       "\x7f"
                                       "ELF") != 0)
        return false;
    const bool wide = elf[4] == 2, big = elf[5] == 2;  // ELFCLASS64, ELFDATA2MSB
    // Reads an unsigned number in the file's own byte order, most significant byte first. For
    // little-endian bytes 03 00 00 00 the index runs from the last byte to the first, and the
    // result is 3.
    auto field = [&](std::size_t at, std::size_t size) {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < size && at + i < elf.size(); ++i) {
            auto byte = static_cast<unsigned char>(elf[at + (big ? i : size - 1 - i)]);
            v = v << 8 | byte;
        }
        return v;
    };
    // The offsets of the program header table, its entry size and its entry count differ between
    // the two ELF classes. With a table at 64 and entries of 56 bytes, entry 2 is read at 64 + 2 *
    // 56 = 176; its first four bytes are the type in both classes.
    const std::uint64_t table = wide ? field(32, 8) : field(28, 4);
    const std::uint64_t entry = field(wide ? 54 : 42, 2), count = field(wide ? 56 : 44, 2);
    for (std::uint64_t i = 0; i < count; ++i) {
        if (field(static_cast<std::size_t>(table + i * entry), 4) == 3) return false;  // PT_INTERP
    }
    return true;
}

bool UnderWine() { return Env("GLIMLIST_PATH_STYLE", "posix") == "wine"; }

// Makes the path absolute and resolves dots without looking at the disk. "/tmp/a/../b" becomes
// "/tmp/b", or "Z:\tmp\b" under Wine, whose drive Z: is by default the root of the host file
// system.
std::string HostPath(const fs::path& path) {
    std::string p = fs::absolute(path).lexically_normal().string();
    if (!UnderWine()) return p;
    for (char& c : p) c = c == '/' ? '\\' : c;
    return "Z:" + p;
}

// Returns while the program is still running, so the caller has to pass the Child to Wait to
// collect it. Standard error stays that of the test process, unlike in StartOther.
Child Start(const std::vector<std::string>& words, const std::map<std::string, std::string>& env, const fs::path& cwd,
            const fs::path& outFile) {
    Child child;
    child.outFile = outFile;
    int fd = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    child.pid = Spawn(words, env, cwd, fd, false, -1);
    // The child has its own duplicate of the descriptor, so this copy can be closed at once.
    close(fd);
    return child;
}

namespace {

// Runs a program to its end, for at most 120 s, with standard output captured in a file under cwd.
// That file is truncated on each run, so two runs sharing a cwd must not overlap.
RunResult RunHelper(const std::string& program, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env, const fs::path& cwd, bool native) {
    fs::path outFile = cwd / ".glimlist-stdout";
    int fd = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = Spawn(args, env, cwd, fd, false, -1, program, native);
    close(fd);
    RunResult r = Reap(pid, 120);
    r.out = ReadAll(outFile);
    return r;
}

}  // namespace

std::string RefreshProgramFile() {
    fs::path program = Program();
    return (program.parent_path() / ("glimlist-refresh" + program.extension().string())).string();
}

namespace {

// The folder of nobody's copies of the programs, made once a suite and removed at its end.
struct NobodysPrograms {
    fs::path folder;
    NobodysPrograms() {
        std::string pattern = (fs::temp_directory_path() / "glimlist-nobody-XXXXXX").string();
        // mkdtemp replaces the X characters in place, hence the writable pattern. On failure
        // folder stays empty and nothing is copied.
        if (mkdtemp(pattern.data()) == nullptr) return;
        folder = pattern;
        // mkdtemp creates the folder with mode 0700, which user 65534 could not enter; this makes
        // it 0755.
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        for (const std::string& program : {ProgramFile(), RefreshProgramFile()}) {
            std::error_code ignored;
            // A copy that fails is not reported here; it shows up later, when setpriv cannot start
            // the missing program.
            fs::copy_file(program, folder / fs::path(program).filename(), ignored);
        }
    }
    ~NobodysPrograms() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

}  // namespace

// setpriv switches user and group to 65534, drops the supplementary groups and then execs the copy
// in the same process, so the pid, exit code and signal that Reap sees are the program's own.
Child StartAsNobody(const std::string& program, const std::vector<std::string>& words,
                    const std::map<std::string, std::string>& env, const fs::path& cwd, const fs::path& outFile) {
    static const NobodysPrograms copies;
    std::vector<std::string> args = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                     (copies.folder / fs::path(program).filename()).string()};
    args.insert(args.end(), words.begin(), words.end());
    return StartOther("/usr/bin/setpriv", args, env, cwd, outFile);
}

RunResult RunAsNobody(const std::string& program, const std::vector<std::string>& words,
                      const std::map<std::string, std::string>& env, const fs::path& cwd) {
    return Wait(StartAsNobody(program, words, env, cwd, cwd / ".glimlist-stdout"), 120);
}

// Changing the user needs root. Runs through an emulator or loader are left out because StartOther
// would put the runner in front of setpriv instead of the program.
bool CanRunAsNobody() { return !ForeignProgram() && !UnderWine() && geteuid() == 0 && fs::exists("/usr/bin/setpriv"); }

// Opens testFolder to everybody and hands the entries below tree, though not tree itself, to user
// and group 65534. Returns an empty string on success, or the first path that failed with its
// error.
std::string GiveToNobody(const fs::path& testFolder, const fs::path& tree, const fs::path& keptByRoot,
                         bool groupKeptToo) {
    fs::permissions(testFolder, fs::perms::all);
    for (const auto& entry : fs::recursive_directory_iterator(tree)) {
        // Paths are compared as text, so keptByRoot must be spelled the way the iterator builds
        // it, starting with tree as given.
        const bool kept = entry.path() == keptByRoot;
        // lchown changes a symbolic link itself and not its target. The kept entry gets owner 0,
        // and group 0 only with groupKeptToo; otherwise its group is 65534 like the rest.
        if (lchown(entry.path().c_str(), kept ? 0 : 65534, kept && groupKeptToo ? 0 : 65534) != 0) {
            return entry.path().string() + ": " + std::strerror(errno);
        }
    }
    return "";
}

Child StartOther(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env, const fs::path& cwd, const fs::path& outFile) {
    Child child;
    child.outFile = outFile;
    int fd = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Both streams share one open file and so one write position, which makes their output follow
    // on in the order written instead of overwriting each other.
    child.pid = Spawn(args, env, cwd, fd, false, -1, program, false, -1, fd);  // stderr to the same file
    close(fd);
    return child;
}

RunResult RunOther(const std::string& program, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env, const fs::path& cwd, int timeoutSeconds) {
    return Wait(StartOther(program, args, env, cwd, cwd / ".glimlist-stdout"), timeoutSeconds);
}

namespace {

// The ELF class, byte order and machine of a file (bytes 4, 5, 18 and 19), "" if it is no ELF file.
std::string ElfKind(const fs::path& file) {
    std::string head = ReadAll(file).substr(0, 20);
    if (head.size() < 20 || head.compare(0, 4,
                                         "\x7f"
                                         "ELF") != 0)
        return {};
    // The braces build a string of exactly four characters, zero bytes included: a little-endian
    // x86-64 file gives 2, 1, 62, 0.
    return {head[4], head[5], head[18], head[19]};
}

}  // namespace

std::string FakeTimeLibrary() {
    // The one for this machine's programs: with another architecture's installed beside it
    // (libfaketime:i386 for 32-bit Wine, say), the first one found may be that one.
    const std::string own = ElfKind("/proc/self/exe");
    std::error_code ec;
    std::vector<fs::path> candidates{"/usr/lib/faketime/libfaketime.so.1"};
    // Covers the per-architecture folders, such as /usr/lib/x86_64-linux-gnu. With ec passed, a
    // folder that cannot be opened yields no entries instead of throwing.
    for (const auto& dir : fs::directory_iterator("/usr/lib", ec)) {
        candidates.push_back(dir.path() / "faketime" / "libfaketime.so.1");
    }
    for (const fs::path& lib : candidates) {
        // If this process's own kind cannot be read, the first library that exists is accepted.
        if (fs::exists(lib, ec) && (own.empty() || ElfKind(lib) == own)) return lib.string();
    }
    return {};
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env, const fs::path& cwd) {
    return RunHelper(program, args, env, cwd, false);
}

// The command becomes prlimit, the limit, then the runner if any, the program and its words.
// Passing native as true keeps RunHelper from putting the runner in front of prlimit as well.
RunResult RunLimited(const std::string& limit, const std::vector<std::string>& words,
                     const std::map<std::string, std::string>& env, const fs::path& cwd) {
    std::vector<std::string> args = Argv(words, Program(), false);
    args.insert(args.begin(), limit);
    return RunHelper("/usr/bin/prlimit", args, env, cwd, true);
}

// Reports only that the name exists; the program may still be writing the contents.
bool WaitForFile(const fs::path& file, int timeoutSeconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (!fs::exists(file)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Reaps before reading, so the output file is complete by the time it is read.
RunResult Wait(const Child& child, int timeoutSeconds) {
    RunResult r = Reap(child.pid, timeoutSeconds);
    r.out = ReadAll(child.outFile);
    return r;
}

// The caller owns the master descriptor and must close it after reaping the child.
TerminalChild StartOnTerminal(const std::vector<std::string>& words, const std::map<std::string, std::string>& env,
                              const fs::path& cwd) {
    TerminalChild child;
    int slave = -1;
    if (openpty(&child.master, &slave, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "openpty: " << std::strerror(errno);
        return child;
    }
    struct termios raw;
    tcgetattr(slave, &raw);
    // Raw mode turns off output processing, so the test receives the bytes as the program wrote
    // them, with no carriage return added before a line feed.
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    child.pid = Spawn(words, env, cwd, slave, false, slave);
    // Reading the master ends only when no slave descriptor is open, so this process must not keep
    // one.
    close(slave);
    return child;
}

// Collects output in child.out until text appears; text that arrived in an earlier call counts at
// once. With an empty text it reads until the terminal ends or falls silent and then returns
// false, so such callers ignore the result. The timeout applies to each wait for data, not to the
// whole call.
bool ReadTerminal(TerminalChild& child, const std::string& text, int timeoutMs) {
    char buf[4096];
    while (text.empty() || child.out.find(text) == std::string::npos) {
        struct pollfd p {
            child.master, POLLIN, 0
        };
        if (poll(&p, 1, timeoutMs) <= 0) return false;
        ssize_t n = read(child.master, buf, sizeof buf);
        // On Linux the read fails with EIO once the last slave descriptor is closed, which is
        // treated here like an end of file.
        if (n <= 0) return false;
        child.out.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

// The configurable form of Run: the caller picks the program, a prlimit limit, the source of
// standard input and the time limit, and standard error is captured separately in r.err.
RunResult RunAs(const ProgramRun& run, const std::map<std::string, std::string>& env, const fs::path& cwd) {
    std::vector<std::string> words = run.args;
    std::string program = run.program;
    bool native = false;
    if (!run.limit.empty()) {  // prlimit is this machine's: the emulator, if any, runs under it
        words = Argv(run.args, run.program, false);
        words.insert(words.begin(), run.limit);
        program = "/usr/bin/prlimit";
        native = true;
    }
    const fs::path outFile = cwd / ".program-stdout", errFile = cwd / ".program-stderr";
    const int in = open(run.stdinFrom.c_str(), O_RDONLY);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || err < 0) {
        ADD_FAILURE() << "cannot open " << run.stdinFrom << " or " << errFile << ": " << std::strerror(errno);
        return {};
    }
    RunResult r;
    int out = -1, master = -1, slave = -1, ends[2] = {-1, -1};
    switch (run.stdoutTo) {
        case Stdout::File: out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644); break;
        // Writes to /dev/full fail with ENOSPC, which stands for a full disk.
        case Stdout::DevFull: out = open("/dev/full", O_WRONLY); break;
        case Stdout::Closed: break;
        case Stdout::BrokenPipe:
        case Stdout::Pipe:
            if (pipe(ends) == 0) {
                // With the read end closed before the program starts, its very first write already
                // meets a broken pipe.
                if (run.stdoutTo == Stdout::BrokenPipe) close(ends[0]);
                out = ends[1];
            }
            break;
        case Stdout::Terminal: {
            if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
                ADD_FAILURE() << "openpty: " << std::strerror(errno);
                break;
            }
            struct termios raw;
            tcgetattr(slave, &raw);
            cfmakeraw(&raw);
            tcsetattr(slave, TCSANOW, &raw);
            // Handing the slave over as out means the common close after Spawn releases it too,
            // which ReadTerminal needs to see the end.
            out = slave;
            break;
        }
    }
    // Closed is the one mode in which having no descriptor is intended.
    if (out < 0 && run.stdoutTo != Stdout::Closed) {
        ADD_FAILURE() << "no standard output for the program: " << std::strerror(errno);
    } else {
        const bool terminal = run.stdoutTo == Stdout::Terminal;
        const pid_t pid = Spawn(words, env, cwd, out, run.stdoutTo == Stdout::Closed, terminal ? slave : -1, program,
                                native, terminal && run.stdinOnTerminal ? slave : in, err);
        // While this process held the write end of the pipe, the read loop below would never reach
        // its end.
        if (out >= 0) close(out);
        if (run.stdoutTo == Stdout::Pipe) {
            char buffer[4096];
            ssize_t n = 0;
            while ((n = read(ends[0], buffer, sizeof buffer)) > 0) r.out.append(buffer, static_cast<std::size_t>(n));
            close(ends[0]);
            // Reap returns a fresh result that replaces r, so the text read from the pipe is set
            // aside and put back afterwards.
            const std::string shown = std::move(r.out);
            r = Reap(pid, run.timeoutSeconds);
            r.out = shown;
        } else if (terminal) {
            TerminalChild child;
            child.pid = pid;
            child.master = master;
            ReadTerminal(child, "", run.timeoutSeconds * 1000);  // until the child has gone and the terminal is drained
            // Closing the master hangs up the terminal: a program still running after the read
            // timed out is sent SIGHUP as leader of its session.
            close(master);
            r = Reap(pid, run.timeoutSeconds);
            r.out = child.out;
        } else {
            r = Reap(pid, run.timeoutSeconds);
            // With /dev/full, a closed output or a broken pipe there is nothing to read back, and
            // r.out stays empty.
            if (run.stdoutTo == Stdout::File) r.out = ReadAll(outFile);
        }
    }
    close(in);
    close(err);
    r.err = ReadAll(errFile);
    return r;
}

// Runs glimlist with one of several kinds of standard output, input from /dev/null and standard
// error left on this process's. Output is returned for the file and terminal modes; the others
// yield just exit code and signal.
RunResult Run(const std::vector<std::string>& words, const std::map<std::string, std::string>& env, const fs::path& cwd,
              Stdout mode) {
    if (mode == Stdout::File) return Wait(Start(words, env, cwd, cwd / ".glimlist-stdout"));
    if (mode == Stdout::Terminal) {
        TerminalChild child = StartOnTerminal(words, env, cwd);
        if (child.pid < 0) return {};
        ReadTerminal(child, "", 20000);  // until the child has gone and the terminal is drained
        RunResult r = Reap(child.pid, 120);
        // The master is closed after Reap here, so the program is not hung up while it is still
        // ending.
        close(child.master);
        r.out = child.out;
        return r;
    }
    if (mode == Stdout::BrokenPipe) {
        int ends[2];
        if (pipe(ends) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return {};
        }
        close(ends[0]);
        pid_t pid = Spawn(words, env, cwd, ends[1], false, -1);
        close(ends[1]);
        return Reap(pid, 120);
    }
    // For a closed output fd is -1, which Spawn does not use in that mode.
    int fd = mode == Stdout::DevFull ? open("/dev/full", O_WRONLY) : -1;
    pid_t pid = Spawn(words, env, cwd, fd, mode == Stdout::Closed, -1);
    if (fd >= 0) close(fd);
    return Reap(pid, 120);
}

// A missing file reads as an empty string; pass exists to tell it from an empty one.
std::string ReadAll(const fs::path& file, bool* exists) {
    std::ifstream in(file, std::ios::binary);
    if (exists) *exists = static_cast<bool>(in);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// SYSTEM names the BBS folder as a DOS path, and GLIMLIST_DRIVE_C gives the host folder that holds
// its drive C, so C:\BBS lands inside this test's own root.
void HostTest::SetUp() {
    char tmpl[] = "/tmp/glimlist-e2e-XXXXXX";
    root = mkdtemp(tmpl);
    fs::create_directories(C() / "BBS");
    env = BaseEnvironment();
    env["SYSTEM"] = "C:\\BBS";
    env["GLIMLIST_DRIVE_C"] = HostPath(C());
}

void HostTest::TearDown() {
    std::error_code ec;
    // A test may have taken permissions away, which would stop remove_all. Each folder gets its
    // owner rights back before the iterator steps into it, and errors are ignored so that cleaning
    // up never fails a test.
    for (auto& entry : fs::recursive_directory_iterator(root, ec)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(root, ec);
}

// The node becomes the file's extension, so node "1" writes CONFIG.1.
void HostTest::WriteConfig(const std::string& node, const std::string& uploadDir, const std::string& statsDir) {
    WriteHostFile(C() / "BBS" / ("CONFIG." + node), ConfigBytes(uploadDir, statsDir));
}

// The tail is appended as raw bytes after the encoded uploads, for tests that need something other
// than whole records at the end.
void HostTest::WriteLog(const std::vector<HostUpload>& uploads, const std::string& tail) {
    WriteHostFile(C() / "BBS" / "LOGS" / "UPLOAD.DAT", UploadLogBytes(uploads) + tail);
}

void HostTest::WriteStats(const NodeStatsRecord& stats, const std::string& node) {
    WriteHostFile(C() / "BBS" / "STATS" / ("BBS" + node + ".DAT"), StatsBytes(stats));
}

void HostTest::Write(const fs::path& relative, const std::string& bytes) { WriteHostFile(root / relative, bytes); }

// Writes the four input files with default configuration and statistics. A test that needs one of
// them different or absent changes it after this call, since calling it again overwrites them.
void HostTest::WriteHost(const std::vector<HostUpload>& uploads, const std::string& header) {
    WriteConfig();
    WriteLog(uploads);
    WriteStats();
    Write("HEADER.TXT", header);
}

RunResult HostTest::RunWords(const std::vector<std::string>& words, Stdout mode) {
    return e2e::Run(words, env, root, mode);
}

// The expected end of a bulletin when the statistics are zero. The node is inserted with no
// padding, so a longer one widens the second line.
std::string ZeroStatsTail(const std::string& node) {
    return "@X16| Today Stats  - FilesUp:      0 - BytesUp:               0 - CPS:          0 |@X07\r\n"
           "@X16| Record Stats - FilesUp:      0 - BytesUp:               0 - 24hrStats node" +
           node + " |@X07\r\n" + kTrailer + kClosing;
}

}  // namespace e2e
