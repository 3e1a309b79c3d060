// The refresh's rule for links on the way to a file, on every system: each name is looked at
// where it lies, in the folder held open before it, so that no name can be changed on the way
// between the look and the use.
#include "refresh/link_trust.h"

#include "platform/dos_errors.h"

namespace {

// Gives the reason and the error, letting go of everything held.
std::uint16_t Stop(TrustedWay& way, std::uint16_t error, std::string reason) {
    LetGo(way);
    way.reason = std::move(reason);
    return error;
}

// Holds the start of a root: the walk goes on from there (here) by that name (at).
std::uint16_t StartAt(const std::string& root, TrustedWay& way, std::intptr_t& here, std::string& at) {
    std::string reason;
    if (std::uint16_t error = os::OpenWalkStart(root, here, reason)) return Stop(way, error, reason);
    way.held.push_back(here);
    at = root;
    return 0;
}

}  // namespace

bool TrustsLink(bool byAdministrator, bool byThisUser, bool byFolderOwner) {
    return byAdministrator || byThisUser || byFolderOwner;
}

std::string TooManyLinks() { return "it leads through more than " + std::to_string(kMostLinks) + " links"; }

std::string OwnerWords(const std::string& owner) { return owner.empty() ? "an unnamed user" : "user " + owner; }

std::string LinkNotFollowed(const std::string& link, const std::string& owner) {
    return "the link " + link + " is " + OwnerWords(owner) +
           "'s, not root's, this user's or its folder owner's: it is not followed";
}

std::uint16_t WalkTrusted(const std::string& path, TrustedWay& way) {
    LetGo(way);
    way = {};
    std::string root, at;
    std::vector<std::string> parts = os::NameParts(path, root);
    std::intptr_t here = -1;  // the folder the walk is in
    if (std::uint16_t error = StartAt(root, way, here, at)) return error;
    int links = 0;
    std::vector<std::string> ahead(parts.rbegin(), parts.rend());  // the parts still to walk, the next one last
    while (!ahead.empty()) {
        const std::string part = ahead.back();
        ahead.pop_back();
        if (part == ".") continue;
        os::NameAt found;
        std::string reason;
        // A name that cannot be looked at (a folder that may not be searched, a FIFO Windows
        // cannot open) ends the walk: the calls that follow meet it as they would, in the
        // folder reached when it is the last name.
        const std::uint16_t unseen = os::LookBeneath(here, part, found, reason);
        if (unseen != 0 && ahead.empty()) {
            found.kind = os::NameKind::Other;  // the last name: what it is, the calls that follow find
        } else if (std::uint16_t error = unseen) {
            way.missed = error;
            way.reason = reason + ", looking at " + os::JoinName(at, part);
            return 0;
        }
        if (found.folder >= 0) way.held.push_back(found.folder);
        const std::string named = os::JoinName(at, part);
        if (found.kind == os::NameKind::Link) {
            // An owner that could not be read is nobody's: trusted only where the system's own.
            const bool known = !found.owner.empty();
            if (!TrustsLink(found.ownerIsSystem, known && found.owner == os::ThisUser(),
                            known && found.owner == os::FolderOwner(here))) {
                return Stop(way, os::kAccessDenied, LinkNotFollowed(named, found.owner));
            }
            if (++links > kMostLinks) return Stop(way, os::kAccessDenied, TooManyLinks());
            std::string linkRoot;
            std::vector<std::string> target = os::NameParts(found.target, linkRoot);
            ahead.insert(ahead.end(), target.rbegin(), target.rend());
            // A target without a root is looked for in the link's folder.
            if (!linkRoot.empty()) {
                if (std::uint16_t error = StartAt(linkRoot, way, here, at)) return error;
            }
            continue;
        }
        if (ahead.empty()) {
            way.folder = here;  // the last name: a file, nothing yet, or what the calls that follow refuse
            way.leaf = part;
            way.named = named;
            return 0;
        }
        // No folder where one belongs: the calls that follow say so, as they would without the walk.
        if (found.kind != os::NameKind::Folder) {
            way.missed = os::kPathNotFound;
            way.reason = named + (found.kind == os::NameKind::Missing ? " is missing" : " is no folder");
            return 0;
        }
        here = found.folder;
        at = named;
    }
    way.missed = os::kPathNotFound;
    way.reason = path + " names a folder, not a file in it";
    return 0;
}

std::string NameReached(const TrustedWay& way, const std::string& walked) {
    return way.folder < 0 ? walked : os::NameBeneath(way.folder, way.leaf, walked);
}

void LetGo(TrustedWay& way) {
    for (std::intptr_t held : way.held) os::CloseFolder(held);
    way.held.clear();
    way.folder = -1;
}
