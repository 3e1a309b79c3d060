// What the Windows platform sources share among themselves: error numbers, code pages and
// names, and the event that a stop sets.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace os {

// The DOS error number for a GetLastError code.
std::uint16_t DosErrorOf(DWORD code);

// The host's DOS code-page bytes in wide characters, and back.
std::wstring WideOf(std::string_view oem);
std::string OemOf(std::wstring_view wide);

// The name to hand to Windows for a DOS name, its drive letter mapped, in wide characters.
std::wstring WindowsName(std::string_view dosName);

// The event that a stop sets (manual reset; nullptr before StartStopHandling).
HANDLE StopEvent();

}  // namespace os
