// Stopping the refresh on POSIX systems: Ctrl-C, SIGQUIT, SIGTERM and SIGHUP ask it to stop, and a
// pipe wakes whatever it waits on, as does the end of the glimlist it runs.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform_posix.h"

namespace os {
namespace {

// The signal that asked for the stop, the first one if several came; 0 until then.
volatile sig_atomic_t g_stopAsked = 0;
int g_wake[2] = {-1, -1};

// Only async-signal-safe calls here; errno is kept for the code the signal interrupted.
void Wake() {
    int saved = errno;
    if (g_wake[1] >= 0) {
        ssize_t ignored = write(g_wake[1], "!", 1);  // a full pipe wakes the reader already
        (void)ignored;
    }
    errno = saved;
}

extern "C" void OnStop(int signal) {
    if (g_stopAsked == 0) g_stopAsked = signal;
    Wake();
}

extern "C" void OnChildEnd(int) { Wake(); }

void Handle(int signal, void (*handler)(int), int flags) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    action.sa_flags = flags;  // no SA_RESTART: a blocking call returns, to look at the flag
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

}  // namespace

void StartStopHandling() {
    if (pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
    Handle(SIGINT, OnStop, 0);
    Handle(SIGQUIT, OnStop, 0);
    Handle(SIGTERM, OnStop, 0);
    Handle(SIGHUP, OnStop, 0);
    Handle(SIGCHLD, OnChildEnd, SA_NOCLDSTOP);
}

bool StopAsked() { return g_stopAsked != 0; }

int StopSignal() { return g_stopAsked; }

int WakeReader() { return g_wake[0]; }

void DrainWakes() {
    char bytes[64];
    while (g_wake[0] >= 0 && read(g_wake[0], bytes, sizeof bytes) > 0) {
    }
}

}  // namespace os
