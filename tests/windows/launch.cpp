// glimlist_launch.exe PROGRAM COMMANDLINE: starts PROGRAM with exactly COMMANDLINE as its
// command line (program name included), standard handles shared, and ends with its exit
// code. The end-to-end tests use it to hand glimlist.exe a raw command-line text, which
// Wine would otherwise build from separate, quoted arguments.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 125;
    std::wstring line = argv[2];
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(argv[1], line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child)) {
        return 126;
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 126;
    GetExitCodeProcess(child.hProcess, &code);
    return static_cast<int>(code);
}
