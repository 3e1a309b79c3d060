// The OEM code page on Windows: names, the command line and the environment are the host's
// DOS code-page bytes, and they cross into the wide-character API through it, never the ANSI
// one.
#include "platform/platform_win32.h"

namespace os {

std::wstring Wide(std::string_view oem) {
    if (oem.empty()) return {};
    int size = static_cast<int>(oem.size());
    int n = MultiByteToWideChar(CP_OEMCP, 0, oem.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_OEMCP, 0, oem.data(), size, wide.data(), n);
    return wide;
}

std::string Oem(std::wstring_view wide) {
    if (wide.empty()) return {};
    int size = static_cast<int>(wide.size());
    int n = WideCharToMultiByte(CP_OEMCP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string oem(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_OEMCP, 0, wide.data(), size, oem.data(), n, nullptr, nullptr);
    return oem;
}

}  // namespace os
