// Which links on the way to a file glimlist-refresh follows: only those made by root, by this
// user or by the owner of the folder that holds them. Anyone else who may write a folder on the
// way could otherwise point it at any file this user may write, or read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/link_seam.h"

// The file a name leads to, walked folder by folder from its root through trusted links only.
struct TrustedWay {
    std::vector<std::intptr_t> held;  // the folders (on Windows the links too) on the way, held open
    std::intptr_t folder = -1;        // the one that holds the file; -1 when none is reached
    std::string leaf;                 // the file's name in it (no link: a trusted one is followed)
    std::string named;                // the file's name as the walk reached it, for the report
    std::uint16_t missed = 0;         // with no folder: why none was reached (3, or the look's error)
    std::string reason;               // why the walk stopped, for the report
};

// How many links one name is followed through at most, as the Linux kernel's own limit.
inline constexpr int kMostLinks = 40;

// Whether the rule follows a link: one made by root (on Windows the system or the
// administrators), by this user or by the owner of the folder that holds it.
bool TrustsLink(bool byAdministrator, bool byThisUser, bool byFolderOwner);

// Why a name that leads through more than kMostLinks links is not followed, for the report.
std::string TooManyLinks();

// An owner as the refresh's lines name it, from its name on the system (a user number, on
// Windows a SID): "user 1001", or "an unnamed user" where the system does not say.
std::string OwnerWords(const std::string& owner);

// Why the link named link, of owner (as the system names it), is not followed, for the report.
std::string LinkNotFollowed(const std::string& link, const std::string& owner);

// Walks the name on this system to the folder holding the file it leads to, following each
// link on the way, the last name's too, only where TrustsLink does: 5 with the reason for a
// link it does not trust or for more than kMostLinks links, 0 otherwise. A folder on the
// way that is missing, no folder or cannot be looked at ends the walk with 0 and no folder: the
// calls that follow meet it as they would, and why in reason. What it holds stays held until
// LetGo.
std::uint16_t WalkTrusted(const std::string& path, TrustedWay& way);

// A name that leads to the file the walk reached through the folders it holds, for the calls
// that take a name; walked (the name given to the walk) where the walk reached no folder.
std::string NameReached(const TrustedWay& way, const std::string& walked);

// Lets what the walk holds go.
void LetGo(TrustedWay& way);
