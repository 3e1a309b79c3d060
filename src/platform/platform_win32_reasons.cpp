// The words a sysop reads beside an error on Windows: the system's own text for a
// GetLastError code (FormatMessageW), in the host's code page, and for a DOS error number.
#include <string>

#include "platform/platform_win32.h"

namespace os {

std::string SystemText(DWORD code) {
    wchar_t* text = nullptr;
    DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words = n > 0 && text != nullptr ? std::wstring(text, n) : L"system error " + std::to_wstring(code);
    if (text != nullptr) LocalFree(text);
    while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' || words.back() == L' ')) words.pop_back();
    return Oem(words);
}

std::string ReasonOfDosError(std::uint16_t error) {
    if (error == kShortRecordRead) return std::string(kShortRecordReadText);
    if (error == kShortWrite) return SystemText(ERROR_DISK_FULL);
    if (error >= kWriteProtected) return SystemText(ERROR_WRITE_PROTECT + (error - kWriteProtected));
    return SystemText(error);
}

}  // namespace os
