// What glimlist-refresh's look at a node (--check, the unit's own start) asks of the machine:
// when a file was last written, the clock, the settings files of a folder, the user it runs
// as, and the environment it hands each node's glimlist.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace os {

// When the file named dosName was last written, in milliseconds since 1970 (UTC); 0 when
// there, else its DOS error number with the system's words in reason.
std::uint16_t LastWrittenAt(NameResolver& names, std::string_view dosName, std::int64_t& when, std::string& reason);

// Now, in milliseconds since 1970 (UTC), as the system's clock has it.
std::int64_t WallClockMilliseconds();

// The local calendar date at that moment (milliseconds since 1970).
LocalDate LocalDateAt(std::int64_t when);

// The names of the files in the folder (a path of this system) that end in ending, sorted;
// 0, else the DOS error number with the system's words in reason.
std::uint16_t FilesInFolder(const std::string& folder, std::string_view ending, std::vector<std::string>& found,
                            std::string& reason);

// True when this program runs as the system's superuser (root); never on Windows.
bool RunsAsSuperuser();

// The names of this program's environment entries that begin with prefix.
std::vector<std::string> EnvironmentNamesFrom(std::string_view prefix);

// Sets this program's environment entry name to value, for the programs it starts and its own
// look-ups; an empty value removes the entry.
void SetEnvironmentValue(const std::string& name, const std::string& value);

}  // namespace os
