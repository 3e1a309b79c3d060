// The watch on the upload log's folder, set up and followed by the same rules on every system.
#include "refresh/log_watch.h"

namespace {

// The folder to watch for a file of this folder: the folder itself, or, while it is missing,
// the nearest one above that is there; identity is that folder's.
std::string WatchedFolder(std::string folder, std::string& identity) {
    while ((identity = os::FolderIdentity(folder)).empty() && os::NativeFolderOf(folder) != folder) {
        folder = os::NativeFolderOf(folder);
    }
    return folder;
}

}  // namespace

std::uint16_t StartLogWatch(os::NameResolver& names, std::string_view dosName, os::Watch& watch) {
    os::EndWatch(watch);
    watch.folder = os::NativeFolderOf(os::ResolveName(names, dosName).path);
    watch.watched = WatchedFolder(watch.folder, watch.identity);
    // The folder above tells of this one's removal, renaming or replacing by another.
    const bool own = watch.watched == watch.folder;
    const std::string above = os::NativeFolderOf(watch.watched);
    return os::WatchFolder(watch.watched, own, own && above != watch.watched ? above : std::string(), watch);
}

WatchNews FollowLogWatch(os::NameResolver& names, std::string_view dosName, os::Watch& watch, std::uint16_t& error) {
    error = 0;
    const std::string folder = os::NativeFolderOf(os::ResolveName(names, dosName).path);
    std::string identity;
    const std::string watched = WatchedFolder(folder, identity);
    const bool same = folder == watch.folder && watched == watch.watched && identity == watch.identity;
    const bool was = watch.handle >= 0;
    if (was && same && !watch.stale && !watch.gone && !watch.overflowed) return WatchNews::None;
    // What the watch holds may be gone, but its number may be a new folder's at once: set up
    // again, and said so where that is news.
    const bool gone = watch.gone, overflowed = watch.overflowed;
    error = StartLogWatch(names, dosName, watch);
    if (error != 0) return WatchNews::Failed;
    if (!same || gone) return WatchNews::Replaced;
    if (overflowed) return WatchNews::Overflowed;
    return was ? WatchNews::Quietly : WatchNews::Restored;
}

std::string WatchNewsLine(WatchNews news, const os::Watch& watch, const std::string& logName) {
    if (news == WatchNews::None || news == WatchNews::Quietly || news == WatchNews::Failed) return {};
    if (watch.watched != watch.folder) {
        return "* " + watch.folder + ", the folder of " + logName + ", is missing: watching " + watch.watched +
               " until it is made";
    }
    switch (news) {
        case WatchNews::Replaced: return "* Watching " + watch.folder + " again: it was made anew, moved or replaced";
        case WatchNews::Overflowed:
            return "* Watching " + watch.folder +
                   " again: the system's queue of its changes overflowed and lost some, so the upload log is looked at "
                   "anew";
        default: return "* Watching " + watch.folder + " again";
    }
}
