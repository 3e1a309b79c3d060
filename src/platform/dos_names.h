// DOS names as the host hands them over, before each system spells them its own way.
// Shared by the platform sources only; nothing above the platform layer uses it.
#pragma once

#include <string>
#include <string_view>

namespace os {

// The name as DOS takes it: at most its first 79 characters, ending at a NUL byte.
std::string_view DosNameOf(std::string_view name);

// The DOS name with a leading drive letter and colon replaced by the value of
// GLIMLIST_DRIVE_<X> (the folder that stands for the host's drive X) when that is set.
std::string DriveMapped(std::string_view name);

}  // namespace os
