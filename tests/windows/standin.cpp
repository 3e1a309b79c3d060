// glimlist_standin.exe: stands in for glimlist.exe beside a copy of glimlist-refresh.exe in
// the end-to-end cases of the refresh. Where GLIMLIST_STANDIN_RUN names a program, it appends
// the file GLIMLIST_STANDIN_APPEND to the file GLIMLIST_STANDIN_TO (an upload during every
// run) and then runs that program with its own words, ending with its status. Otherwise (a
// refresh stopped or killed while glimlist runs) it writes its process id to "running" in its
// current folder, whole (by a rename), then waits until that file is gone; Ctrl-C or
// Ctrl-Break ends it at once with 9.
#include <string>

#include "run_program.h"

namespace {

BOOL WINAPI OnBreak(DWORD) { ExitProcess(9); }

// The environment variable's value, "" when it is not set.
std::wstring Variable(const wchar_t* name) {
    std::wstring value(32768, L'\0');
    DWORD n = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    value.resize(n < value.size() ? n : 0);
    return value;
}

// Appends the bytes of the file from to the file to, in one write; false when it cannot.
bool Append(const std::wstring& from, const std::wstring& to) {
    HANDLE in = CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) return false;
    std::string bytes(65536, '\0');
    DWORD got = 0;
    const bool read = ReadFile(in, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(in);
    HANDLE out = CreateFileW(to.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    if (!read || out == INVALID_HANDLE_VALUE) {
        if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
        return false;
    }
    DWORD written = 0;
    const bool wrote = WriteFile(out, bytes.data(), got, &written, nullptr) && written == got;
    CloseHandle(out);
    return wrote;
}

// Runs the program with the words of this one's command line and gives its exit code (125
// when it cannot be run).
DWORD RunWithOurWords(const std::wstring& program) {
    std::wstring words = GetCommandLineW();
    const bool quoted = !words.empty() && words[0] == L'"';
    const std::size_t end = quoted ? words.find(L'"', 1) : words.find_first_of(L" \t");
    words = end == std::wstring::npos ? L"" : words.substr(end + (quoted ? 1 : 0));
    return RunWithCommandLine(program, L"\"" + program + L"\"" + words, 125);
}

}  // namespace

int main() {
    const std::wstring then = Variable(L"GLIMLIST_STANDIN_RUN");
    if (!then.empty()) {
        if (!Append(Variable(L"GLIMLIST_STANDIN_APPEND"), Variable(L"GLIMLIST_STANDIN_TO"))) return 125;
        return static_cast<int>(RunWithOurWords(then));
    }
    SetConsoleCtrlHandler(OnBreak, TRUE);
    const std::string id = std::to_string(GetCurrentProcessId()) + "\n";
    HANDLE file = CreateFileW(L"running.new", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 125;
    DWORD written = 0;
    WriteFile(file, id.data(), static_cast<DWORD>(id.size()), &written, nullptr);
    CloseHandle(file);
    if (!MoveFileExW(L"running.new", L"running", MOVEFILE_REPLACE_EXISTING)) return 125;
    // Until the test is done with it, however long it takes: its folder goes at the test's end.
    while (GetFileAttributesW(L"running") != INVALID_FILE_ATTRIBUTES) Sleep(50);
    return 0;
}
