// The watch on the upload log's folder: which folder is watched (the log's, or while it is
// missing the nearest one above that is there), when the watch is set up again, and what of
// that is news for the sysop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/refresh_seam.h"

// What setting the watch up again was.
enum class WatchNews {
    None,        // the same folder, watched as before: nothing done
    Quietly,     // set up again on the same folder, after a change above it
    Replaced,    // the folder was removed, made anew, moved or replaced
    Overflowed,  // the system lost events, so the folder is watched anew
    Restored,    // a folder that could not be watched before now is
    Failed,      // nothing can be watched now
};

// Starts watching the folder that holds the file named dosName.
std::uint16_t StartLogWatch(os::NameResolver& names, std::string_view dosName, os::Watch& watch);

// Sets the watch up again when the folder of the file named dosName is no longer the one
// watched (removed, made anew, renamed or replaced), the system lost events, or it could not
// be watched before; gives what that was, with error the watch's error number (0 when it is on).
WatchNews FollowLogWatch(os::NameResolver& names, std::string_view dosName, os::Watch& watch, std::uint16_t& error);

// What the sysop reads of news about the watch of the folder of the log named logName on this
// system ("" when nothing is to be said); a missing folder is news whenever the watch is set up.
std::string WatchNewsLine(WatchNews news, const os::Watch& watch, const std::string& logName);
