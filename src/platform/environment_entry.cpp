// The environment-entry match: the same on every system.
#include "platform/environment_entry.h"

namespace os {

std::optional<std::string_view> EntryValue(std::string_view entry, std::string_view name) {
    if (entry.size() <= name.size() || entry.compare(0, name.size(), name) != 0 || entry[name.size()] != '=') {
        return std::nullopt;
    }
    return entry.substr(name.size() + 1);
}

}  // namespace os
