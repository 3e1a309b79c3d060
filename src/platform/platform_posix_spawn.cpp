// Running glimlist from the refresh on POSIX systems: the program beside this one, forked and
// run with the death signal set, so that it ends with the refresh, and waited for.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform_posix.h"

extern char** environ;

namespace os {

std::string ProgramBeside(std::string_view name) {
    std::string self(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", self.data(), self.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= self.size()) return std::string(name);
    self.resize(static_cast<std::size_t>(n));
    std::size_t slash = self.rfind('/');
    return self.substr(0, slash + 1) + std::string(name);
}

std::uint16_t StartProgram(const std::string& program, const std::vector<std::string>& words, Process& process) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), words.begin(), words.end());
    std::vector<char*> args;
    for (std::string& word : argv) args.push_back(word.data());
    args.push_back(nullptr);
    // The child tells through this pipe why it could not run the program; closed on exec.
    int told[2];
    if (pipe2(told, O_CLOEXEC) != 0) {
        process.reason = std::strerror(errno);
        return DosErrorOfErrno(errno);
    }
    // A stop passed on before the child is at its defaults waits for them, not in its handler.
    sigset_t stops, before;
    sigemptyset(&stops);
    for (int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaddset(&stops, signal);
    sigprocmask(SIG_BLOCK, &stops, &before);
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to the exec. The child is killed when this
        // process ends, however it ends; one that ended before that was set ends at once.
        int error = 0;
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) error = errno;
        if (error == 0 && getppid() != parent) _exit(127);
        // The child starts with the signals this program ignores or catches back at their defaults.
        for (int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD}) {
            struct sigaction original;
            std::memset(&original, 0, sizeof original);
            original.sa_handler = SIG_DFL;
            sigemptyset(&original.sa_mask);
            sigaction(signal, &original, nullptr);
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (error == 0) {
            execve(program.c_str(), args.data(), environ);
            error = errno;
        }
        ssize_t ignored = write(told[1], &error, sizeof error);
        (void)ignored;
        _exit(127);
    }
    int error = pid < 0 ? errno : 0;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    close(told[1]);
    if (pid > 0) {
        int childError = 0;
        ssize_t n;
        do {
            n = read(told[0], &childError, sizeof childError);
        } while (n < 0 && errno == EINTR);
        if (n == static_cast<ssize_t>(sizeof childError)) {
            error = childError;
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    close(told[0]);
    if (error != 0) {
        process.reason = std::strerror(error);
        return DosErrorOfErrno(error);
    }
    process.handle = pid;
    return 0;
}

std::uint16_t WaitForProgram(Process& process, int& exitCode) {
    pid_t pid = static_cast<pid_t>(process.handle);
    bool passedOn = false;
    while (true) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            process.handle = -1;
            return 0;
        }
        if (done < 0 && errno != EINTR) {
            process.reason = std::strerror(errno);
            return DosErrorOfErrno(errno);
        }
        if (StopAsked() && !passedOn) {
            kill(pid, StopSignal());  // the same signal, for glimlist to end as it ends by it
            passedOn = true;
        }
        // The pipe wakes this at the child's end; the second is only a safety net.
        struct pollfd wake {
            WakeReader(), POLLIN, 0
        };
        poll(&wake, 1, 1000);
        DrainWakes();
    }
}

}  // namespace os
