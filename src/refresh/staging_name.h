// The names of the refresh's own files beside a bulletin: a staging folder's (eight random
// digits and capitals, 0 to 9 and A to V, and ".$$$", a DOS name) with the bulletin glimlist
// makes in it named NEW, the same on every system.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The end of every staging folder's name, which no bulletin and none of its folders may have.
inline constexpr std::string_view kStagingSuffix = ".$$$";
inline constexpr std::string_view kStagingNameCharacters = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
inline constexpr std::size_t kStagingRandomLength = 8;
// The bulletin's name inside the staging folder.
inline constexpr std::string_view kStagingInside = "NEW";

// How many characters the name glimlist is given for the staging bulletin adds at most to the
// name of the shown bulletin's folder, where it holds that folder: a staging folder and "\NEW".
inline constexpr std::size_t kStagingNameLength =
    kStagingRandomLength + kStagingSuffix.size() + 1 + kStagingInside.size();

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

// The folder part of a DOS name, up to its last backslash, slash or drive colon ("" for none):
// where the shown bulletin's staging folder goes.
inline std::string FolderPart(std::string_view dosName) {
    std::size_t last = dosName.find_last_of("\\/:");
    return last == std::string_view::npos ? std::string() : std::string(dosName.substr(0, last + 1));
}
