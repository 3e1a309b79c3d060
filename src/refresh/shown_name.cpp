// The shown bulletin's file: its name followed link by link, each link judged by who made it.
#include "refresh/shown_name.h"

namespace {

// The most links followed in a chain, as the kernel's own limit.
constexpr int kMostLinks = 40;

}  // namespace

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
        if (!link.byAdministrator && !link.byThisUser && !link.byFolderOwner) {
            reason = "the link " + path + " is " + link.owner +
                     "'s, not root's, this user's or its folder owner's: it is not followed";
            return os::kAccessDenied;
        }
        path = link.target;
    }
    reason = "it leads through more than " + std::to_string(kMostLinks) + " links";
    return os::kAccessDenied;
}
