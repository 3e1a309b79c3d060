#include "platform/dos_names.h"

#include <algorithm>

#include "platform/platform.h"

namespace os {

std::string_view DosNameOf(std::string_view name) {
    std::size_t nul = name.find('\0');
    if (nul != std::string_view::npos) name = name.substr(0, nul);
    return name.substr(0, std::min<std::size_t>(name.size(), 79));
}

std::string DriveMapped(std::string_view dosName) {
    std::string_view name = DosNameOf(dosName);
    char drive = name.empty() ? '\0' : name[0];
    if (drive >= 'a' && drive <= 'z') drive = static_cast<char>(drive - 'a' + 'A');
    if (name.size() >= 2 && drive >= 'A' && drive <= 'Z' && name[1] == ':') {
        std::string root = EnvironmentValue(std::string("GLIMLIST_DRIVE_") + drive);
        if (!root.empty()) return root + std::string(name.substr(2));
    }
    return std::string(name);
}

}  // namespace os
