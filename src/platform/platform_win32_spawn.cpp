// Running glimlist from the refresh on Windows: the glimlist.exe beside this program, started
// with CreateProcessW on the command line glimlist splits itself, in a job that ends it with
// the refresh.
#include <vector>

#include "platform/platform_win32.h"

namespace os {
namespace {

// How long a glimlist that was asked to stop with the refresh may take to end by itself (a
// Ctrl-C in the console reaches it too); after that it is ended, its staging folder removed.
constexpr DWORD kStopGraceMs = 2000;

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
    STARTUPINFOW startup = StartupSharingStandardHandles();
    // glimlist runs in a job that the system ends when its last handle, this program's, closes:
    // a refresh ended by force takes its glimlist with it.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job != nullptr) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
            CloseHandle(job);
            job = nullptr;
        }
    }
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(file.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                        &child)) {
        DWORD code = GetLastError();
        if (job != nullptr) CloseHandle(job);
        process.reason = SystemText(code);
        // Wine gives it when the new process died setting up its address space, which a
        // second start gets past (1 in some thousands under load).
        process.again = code == ERROR_INTERNAL_ERROR;
        return DosErrorOfCode(code);
    }
    // Where the job cannot take it (a system older than Windows 8 running this in a job of its
    // own), glimlist runs all the same, as it did before jobs.
    if (job != nullptr && !AssignProcessToJobObject(job, child.hProcess)) {
        CloseHandle(job);
        job = nullptr;
    }
    ResumeThread(child.hThread);
    CloseHandle(child.hThread);
    process.handle = reinterpret_cast<std::intptr_t>(child.hProcess);
    process.job = job != nullptr ? reinterpret_cast<std::intptr_t>(job) : -1;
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
    std::uint16_t error = 0;
    if (!GetExitCodeProcess(child, &code)) {
        error = DosErrorOfCode(GetLastError());
        process.reason = ReasonOfDosError(error);
    }
    CloseHandle(child);
    if (process.job >= 0) CloseHandle(reinterpret_cast<HANDLE>(process.job));
    process.handle = -1;
    process.job = -1;
    exitCode = static_cast<int>(code);
    return error;
}

}  // namespace os
