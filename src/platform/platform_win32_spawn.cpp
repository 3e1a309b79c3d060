// Running glimlist from the refresh on Windows: the glimlist.exe beside this program, started
// with CreateProcessW on the command line glimlist splits itself.
#include <vector>

#include "platform/platform_win32.h"

namespace os {
namespace {

// How long a glimlist that was asked to stop with the refresh may take to end by itself.
constexpr DWORD kStopGraceMs = 10000;

}  // namespace

std::string ProgramBeside(std::string_view name) {
    std::wstring self(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (n == 0 || n >= self.size()) return std::string(name) + ".exe";
    self.resize(n);
    std::size_t slash = self.find_last_of(L"\\/");
    return Oem(self.substr(0, slash + 1)) + std::string(name) + ".exe";
}

std::uint16_t StartProgram(const std::string& program, const std::vector<std::string>& words, Process& process) {
    // glimlist takes its words from the text, split at blanks: no quoting but the program's.
    std::wstring file = Wide(program);
    std::wstring line = L"\"" + file + L"\"";
    for (const std::string& word : words) line += L" " + Wide(word);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(file.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child)) {
        return DosErrorOfCode(GetLastError());
    }
    CloseHandle(child.hThread);
    process.handle = reinterpret_cast<std::intptr_t>(child.hProcess);
    return 0;
}

std::uint16_t WaitForProgram(Process& process, int& exitCode) {
    HANDLE child = reinterpret_cast<HANDLE>(process.handle);
    HANDLE waits[2] = {child, StopEvent()};
    DWORD woke = WaitForMultipleObjects(waits[1] ? 2 : 1, waits, FALSE, INFINITE);
    if (woke == WAIT_OBJECT_0 + 1 && WaitForSingleObject(child, kStopGraceMs) == WAIT_TIMEOUT) {
        TerminateProcess(child, 255);  // a stop from outside the console never reaches it
        WaitForSingleObject(child, INFINITE);
    }
    DWORD code = 1;
    std::uint16_t error = GetExitCodeProcess(child, &code) ? 0 : DosErrorOfCode(GetLastError());
    CloseHandle(child);
    process.handle = -1;
    exitCode = static_cast<int>(code);
    return error;
}

}  // namespace os
