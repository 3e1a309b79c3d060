// Starting a program from the Windows helpers of the end-to-end tests: as glimlist-refresh
// starts glimlist, its standard handles shared.
#include "run_program.h"

#include "platform/platform_win32.h"

DWORD RunWithCommandLine(const std::wstring& program, std::wstring line, DWORD failed) {
    STARTUPINFOW startup = os::StartupSharingStandardHandles();
    PROCESS_INFORMATION child{};
    // Wine may fail a start whose process died setting up its address space under load (as
    // glimlist-refresh knows); another start gets past it.
    bool started = false;
    for (int start = 0; start < 3 && !started; ++start) {
        started =
            CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child);
        if (!started && GetLastError() != ERROR_INTERNAL_ERROR) break;
    }
    if (!started) return failed;
    CloseHandle(child.hThread);
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = failed;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hProcess);
    return code;
}
