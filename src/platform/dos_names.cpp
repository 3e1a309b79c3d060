// The DOS name rules that hold on every system: the cut, the drive mapping, case folding and
// the search patterns.
#include "platform/dos_names.h"

#include <algorithm>

#include "platform/platform.h"

namespace os {

// The NUL cut comes before the length cut, and cutting an already cut name changes nothing, so
// DriveMapped can hand its cut name to DriveLetterOf.
std::string_view DosNameOf(std::string_view name) {
    std::size_t nul = name.find('\0');
    if (nul != std::string_view::npos) name = name.substr(0, nul);
    return name.substr(0, std::min(name.size(), kLongestDosName));
}

std::optional<char> DriveLetterOf(std::string_view dosName) {
    std::string_view name = DosNameOf(dosName);
    if (name.size() < 2 || name[1] != ':') return std::nullopt;
    char drive = name[0];
    if (drive >= 'a' && drive <= 'z') drive = static_cast<char>(drive - 'a' + 'A');
    if (drive < 'A' || drive > 'Z') return std::nullopt;
    return drive;
}

std::string DriveMapped(std::string_view dosName) {
    std::string_view name = DosNameOf(dosName);
    if (std::optional<char> drive = DriveLetterOf(name)) {
        std::string root = EnvironmentValue(std::string("GLIMLIST_DRIVE_") + *drive);
        // Only the letter and colon go: with GLIMLIST_DRIVE_C set to /srv, "c:\bbs\a" becomes
        // "/srv\bbs\a", its backslashes kept. An unset or empty entry leaves the drive in the
        // name.
        if (!root.empty()) return root + std::string(name.substr(2));
    }
    return std::string(name);
}

std::string FoldedCase(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = FoldCase(c);
    return folded;
}

bool NameEndsWith(std::string_view dosName, std::string_view ending) {
    if (dosName.size() < ending.size()) return false;
    return FoldedCase(dosName.substr(dosName.size() - ending.size())) == FoldedCase(ending);
}

// Each * first matches nothing and takes one more character whenever the rest fails. Only the
// latest * is retried, so no recursion is needed.
bool WildMatch(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        // Tested before the literal comparison, so that a * in the name cannot use up the
        // pattern's * as an ordinary character.
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            // For "a*bc" against "abbc", c fails at the second b; resume moves from 1 to 2 and
            // "bc" then matches.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool HasWildcards(std::string_view name) {
    return std::any_of(name.begin(), name.end(), [](char c) { return c == '?' || c == '*'; });
}

}  // namespace os
