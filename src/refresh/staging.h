// One bulletin while it is refreshed: the lock held for it, the staging folder made for it
// beside it, the bulletin glimlist made there, and its putting in place of the shown one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/refresh_seam.h"

struct Staging {
    std::intptr_t lock = -1;    // the lock file, held open and locked
    std::string lockPath;       // the lock file's name on this system
    os::HeldFolder folder;      // the staging folder, held from its making
    std::intptr_t handle = -1;  // the bulletin glimlist made, held open once looked at
    std::string path;           // the bulletin's name in the staging folder, on this system
    std::string forProgram;     // the name glimlist is given to make it under
    std::string group;          // the group the bulletin was made with
    std::string reason;         // the system's words for the last failure, for the report
};

// The names below are found through the resolver given: glimlist-refresh makes one for each
// refresh, so that it sees the disk as it is then. A failure leaves its reason in the staging.

// 5 when the shown bulletin (the file a link there leads to) is there and this user may not
// write it, or it carries no write permission at all, as glimlist would refuse it (150 where
// its file system is read-only); else 0.
std::uint16_t CheckShownWritable(os::NameResolver& names, std::string_view shownDos, Staging& staging);

// Removes the staging folders that refreshes ended by force left beside the shown bulletin,
// then makes one of this refresh's own there, exclusively, under a random name, that only
// this user may enter, with an empty bulletin of this user's alone in it, and holds it: its
// bulletin's name goes to glimlist (forProgram).
std::uint16_t CreateStaging(os::NameResolver& names, std::string_view shownDos, Staging& staging);

// The bulletin as glimlist left it in the staging folder.
struct StagedBulletin {
    // Whether it is an ordinary file of this user (no link, no other file linked in its
    // place), or glimlist made none.
    bool ours = false;
    // Its length: 0 when glimlist made none.
    std::uint64_t size = 0;
    // Its last bytes, as many as asked for at most.
    std::string tail;
};

// What glimlist left in the staging folder, with its last tailSize bytes.
std::uint16_t InspectStaging(Staging& staging, std::size_t tailSize, StagedBulletin& found);

// Puts the bulletin in place of the shown one (of the file a trusted link there points to), on
// the same file system, with the shown one's permission bits and, where allowed, its group; a
// group that could not be kept is named in note.
std::uint16_t PublishStaging(os::NameResolver& names, Staging& staging, std::string_view shownDos, std::string& note);

// Removes the staging folder with the bulletin in it, and lets it go.
void DiscardStaging(Staging& staging);
