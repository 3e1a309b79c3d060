// glimlist_standin.exe: stands in for glimlist.exe beside a copy of glimlist-refresh.exe in
// the end-to-end cases of a refresh stopped or killed while glimlist runs. It writes its
// process id to "running" in its current folder, whole (by a rename), then waits a minute;
// Ctrl-C or Ctrl-Break ends it at once with 9.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

namespace {

BOOL WINAPI OnBreak(DWORD) { ExitProcess(9); }

}  // namespace

int main() {
    SetConsoleCtrlHandler(OnBreak, TRUE);
    const std::string id = std::to_string(GetCurrentProcessId()) + "\n";
    HANDLE file = CreateFileW(L"running.new", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 125;
    DWORD written = 0;
    WriteFile(file, id.data(), static_cast<DWORD>(id.size()), &written, nullptr);
    CloseHandle(file);
    if (!MoveFileExW(L"running.new", L"running", MOVEFILE_REPLACE_EXISTING)) return 125;
    Sleep(60000);
    return 0;
}
