// The shown bulletin's file: its name followed link by link, each link judged by who made it.
#include "refresh/shown_name.h"

#include "refresh/link_trust.h"

std::uint16_t ShownTarget(os::NameResolver& names, std::string_view shownDos, std::string& target,
                          std::string& reason) {
    std::string path = os::ResolveName(names, shownDos).path;
    for (int hops = 0; hops < kMostLinks; ++hops) {
        os::LinkFacts link;
        if (std::uint16_t error = os::LinkAt(path, link, reason)) return error;
        if (!link.link) {
            target = path;
            return 0;
        }
        if (!TrustsLink(link.byAdministrator, link.byThisUser, link.byFolderOwner)) {
            reason = LinkNotFollowed(path, link.owner);
            return os::kAccessDenied;
        }
        path = link.target;
    }
    reason = TooManyLinks();
    return os::kAccessDenied;
}
