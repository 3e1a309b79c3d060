// The process on Windows (a native console program): its command line as one text, its
// environment, today's date and its end.
#include <cwchar>
#include <vector>

#include "platform/check_seam.h"
#include "platform/environment_entry.h"
#include "platform/platform_win32.h"

namespace os {
namespace {

std::vector<std::string> ReadEnvironmentBlock() {
    std::vector<std::string> list;
    wchar_t* block = GetEnvironmentStringsW();
    if (block == nullptr) return list;
    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) list.push_back(Oem(entry));
    FreeEnvironmentStringsW(block);
    return list;
}

}  // namespace

std::vector<std::string>& EnvironmentEntries() {
    static std::vector<std::string> entries = ReadEnvironmentBlock();
    return entries;
}

void SetEnvironmentValue(const std::string& name, const std::string& value) {
    SetEnvironmentVariableW(Wide(name).c_str(), value.empty() ? nullptr : Wide(value).c_str());
    EnvironmentEntries() = ReadEnvironmentBlock();
}

CommandLine CommandLineOf(int, char**) {
    // The raw text, less the program name skipped as Windows skips it: a quoted name runs to
    // its closing quote, any other to the first blank or tab.
    std::wstring_view text = GetCommandLineW();
    std::size_t at = 0;
    if (!text.empty() && text[0] == L'"') {
        std::size_t close = text.find(L'"', 1);
        at = close == std::wstring_view::npos ? text.size() : close + 1;
    } else {
        while (at < text.size() && text[at] != L' ' && text[at] != L'\t') ++at;
    }
    CommandLine line;
    line.isText = true;
    line.text = Oem(text.substr(at));
    return line;
}

void EndProcess(std::uint8_t code) { ExitProcess(code); }

std::string EnvironmentValue(std::string_view name) {
    for (const std::string& e : EnvironmentEntries()) {
        if (auto value = EntryValue(e, name)) return std::string(*value);
    }
    return {};
}

LocalDate Today() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return LocalDate{now.wYear, now.wMonth, now.wDay};
}

}  // namespace os
