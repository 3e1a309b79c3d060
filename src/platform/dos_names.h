// DOS names as the host hands them over, before each system spells them its own way: the
// 79-character cut, the drive mapping, ASCII case folding and the ? and * search patterns.
// Shared by the platform sources only; nothing above the platform layer uses it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace os {

// The name as DOS takes it: at most its first 79 characters, ending at a NUL byte.
std::string_view DosNameOf(std::string_view name);

// The drive a DOS name begins with ("c:" gives C), in capitals; nothing when it names none.
std::optional<char> DriveLetterOf(std::string_view dosName);

// The DOS name with a leading drive letter and colon replaced by the value of
// GLIMLIST_DRIVE_<X> (the folder that stands for the host's drive X) when that is set.
std::string DriveMapped(std::string_view name);

// The character with A to Z made a to z, as DOS compares names; every other byte as it is.
inline char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The name with every ASCII capital made small (bytes above 127 stay as they are).
std::string FoldedCase(std::string_view name);

// True when a DOS search pattern matches the name, ignoring ASCII case: ? is any one
// character, * any run of characters, none included.
bool WildMatch(std::string_view pattern, std::string_view name);

// True when the name holds one of the search characters ? and *.
bool HasWildcards(std::string_view name);

}  // namespace os
