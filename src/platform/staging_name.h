// The name of a staging folder, the same on every system: eight random digits and capitals
// (0 to 9, A to V) and the staging suffix, a DOS name, with the bulletin glimlist makes in it
// named NEW. For each system's staging source; nothing outside src/platform includes it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/refresh_seam.h"

namespace os {

inline constexpr std::string_view kStagingNameCharacters = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
inline constexpr std::size_t kStagingRandomLength = 8;
inline constexpr std::string_view kStagingInside = "NEW";
static_assert(kStagingNameLength == kStagingRandomLength + kStagingSuffix.size() + 1 + kStagingInside.size(),
              "the refresh's room for the staging name is this name's");

// True when the name is one that only a staging folder has, as a refresh ended by force left it.
inline bool IsStagingFolderName(std::string_view name) {
    return name.size() == kStagingRandomLength + kStagingSuffix.size() &&
           name.substr(kStagingRandomLength) == kStagingSuffix &&
           name.substr(0, kStagingRandomLength).find_first_not_of(kStagingNameCharacters) == std::string_view::npos;
}

// The staging folder's name that the random bytes give, a character for each.
inline std::string StagingFolderNameOf(const unsigned char (&random)[kStagingRandomLength]) {
    std::string name;
    for (unsigned char byte : random) name += kStagingNameCharacters[byte % kStagingNameCharacters.size()];
    return name + std::string(kStagingSuffix);
}

}  // namespace os
