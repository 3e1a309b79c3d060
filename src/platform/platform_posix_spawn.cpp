// Running glimlist from the refresh on POSIX systems: the program beside this one, started
// with posix_spawn and waited for.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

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
    // The child starts with the signals this program ignores or catches back at their defaults.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD}) sigaddset(&defaults, signal);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    int error = posix_spawn(&pid, program.c_str(), nullptr, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) return DosErrorOfErrno(error);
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
        if (done < 0 && errno != EINTR) return DosErrorOfErrno(errno);
        if (StopAsked() && !passedOn) {
            kill(pid, SIGTERM);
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
