// What the Windows platform sources share among themselves: the OEM code page crossing, the
// system's error codes in DOS numbers and the whole write. Nothing outside src/platform
// includes it.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/glimlist_seam.h"
#include "platform/refresh_seam.h"

namespace os {

// The host's DOS code-page bytes in wide characters, through the OEM code page.
std::wstring Wide(std::string_view oem);

// Wide characters back in the host's DOS code page.
std::string Oem(std::wstring_view wide);

// The DOS error number for a GetLastError code.
std::uint16_t DosErrorOfCode(DWORD code);

// The system's own words for a GetLastError code, without the line end it ends with.
std::string SystemText(DWORD code);

// The DOS error number of the call that just failed.
inline std::uint16_t LastDosError() { return DosErrorOfCode(GetLastError()); }

// The most one ReadFile or WriteFile call is asked to move.
inline DWORD ChunkOf(std::size_t size) {
    constexpr std::size_t kChunk = std::size_t{1} << 30;
    return static_cast<DWORD>(std::min(size, kChunk));
}

// Writes all size bytes to the handle; a write that stores nothing gives 101.
std::uint16_t WriteAll(HANDLE handle, const char* data, std::size_t size);

// The DOS error number for a GetLastError code, the system's words left in reason.
inline std::uint16_t FailedWith(std::string& reason, DWORD code) {
    reason = SystemText(code);
    return DosErrorOfCode(code);
}

// How the refresh opens its lock file, its folders and what is in them: others may read and
// write them while they are held, never delete or rename them (kShareNoDelete); a look that
// stands in nobody's way (kShareWithAll); a folder or a reparse point itself, not where it leads.
inline constexpr DWORD kShareNoDelete = FILE_SHARE_READ | FILE_SHARE_WRITE;
inline constexpr DWORD kShareWithAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
inline constexpr DWORD kAsItIs = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

// How a program started from this one gets its console: this program's standard handles.
inline STARTUPINFOW StartupSharingStandardHandles() {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    return startup;
}

// The system's handle that the refresh keeps as a number.
inline HANDLE HandleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// The environment block as OEM bytes, "NAME=value" per entry in block order: read once, and
// again only when glimlist-refresh sets a node's entries (SetEnvironmentValue).
std::vector<std::string>& EnvironmentEntries();

// The owner of the file or folder held open as handle, as a SID's text ("" where the system does
// not say), and, where isSystem is given, whether it is the system or the administrators.
std::string OwnerOf(HANDLE handle, bool* isSystem = nullptr);

// The event that a stop of glimlist-refresh sets (manual reset; nullptr before
// StartStopHandling).
HANDLE StopEvent();

}  // namespace os
