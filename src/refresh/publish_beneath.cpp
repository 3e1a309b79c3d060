// The shown bulletin replaced through the folder a trusted walk holds, on every system.
#include "refresh/publish_beneath.h"

#include "refresh/link_trust.h"

std::uint16_t PublishBeneath(os::NameResolver& names, Staging& staging, const std::string& shownFile,
                             const std::string& shownDos, std::string& note) {
    TrustedWay way;
    std::uint16_t error = WalkTrusted(shownFile, way);
    if (error == 0 && way.folder < 0) error = way.missed;  // not taken by name either
    const std::string target = error == 0 ? NameReached(way, shownDos) : std::string();
    if (error == 0 && target.size() > os::kLongestDosName) {
        error = os::kPathNotFound;
        way.reason = "the name of the file it leads to, " + way.named + ", is too long to be reached through the " +
                     "folder held";
    }
    if (error != 0) {
        LetGo(way);
        staging.reason = way.reason;
        return error;
    }
    error = PublishStaging(names, staging, target, note);
    LetGo(way);
    // The note names the file by the walk's name, not by the held folder's.
    if (target != shownDos && note.compare(0, target.size(), target) == 0) note.replace(0, target.size(), way.named);
    return error;
}
