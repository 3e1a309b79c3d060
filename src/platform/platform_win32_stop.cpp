// Stopping the refresh on Windows: Ctrl-C, Ctrl-Break, closing the console, log-off and
// shut-down set one event that every wait of the refresh also waits on.
#include "platform/platform_win32.h"

namespace os {
namespace {

HANDLE g_stop = nullptr;
// The signal a POSIX system would have sent for the first event: SIGINT for Ctrl-C and
// Ctrl-Break, SIGHUP for a closed console, a log-off and a shut-down; 0 until then.
volatile LONG g_stopSignal = 0;

// Runs on a thread of its own. For a closed console, a log-off or a shut-down the system ends
// the process once this returns, so it gives the refresh a few seconds to clean up first.
BOOL WINAPI OnStop(DWORD event) {
    InterlockedCompareExchange(&g_stopSignal, event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? 2 : 1, 0);
    SetEvent(g_stop);
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) Sleep(4000);
    return TRUE;
}

}  // namespace

void StartStopHandling() {
    g_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnStop, TRUE);
}

bool StopAsked() { return g_stop != nullptr && WaitForSingleObject(g_stop, 0) == WAIT_OBJECT_0; }

HANDLE StopEvent() { return g_stop; }

int StopSignal() { return static_cast<int>(g_stopSignal); }

}  // namespace os
