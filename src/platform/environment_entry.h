// The environment-entry rule every system shares: which "NAME=value" entry answers a name.
// Shared by the platform sources only.
#pragma once

#include <optional>
#include <string_view>

namespace os {

// The value of an entry "NAME=value" when NAME is exactly the name asked for, byte for byte
// (case counts, as the host's lookup has it); nothing for any other entry.
std::optional<std::string_view> EntryValue(std::string_view entry, std::string_view name);

}  // namespace os
