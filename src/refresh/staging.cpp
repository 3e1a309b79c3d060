// The staging folder of one refresh: made under a random name beside the shown bulletin after
// the sweep of the leftovers, looked at once glimlist is done, put in place of the shown
// bulletin through the one place that finds its file, and removed.
#include "refresh/staging.h"

#include <algorithm>

#include "refresh/leftovers.h"
#include "refresh/shown_name.h"
#include "refresh/staging_name.h"

namespace {

// How many random names are tried before the folder's making fails.
constexpr int kFolderTries = 16;

std::uint16_t Refused(Staging& staging, std::string reason) {
    staging.reason = std::move(reason);
    return os::kAccessDenied;
}

std::string RandomFolderName() {
    unsigned char bytes[kStagingRandomLength] = {};
    os::RandomBytes(bytes, sizeof bytes);
    return StagingFolderNameOf(bytes);
}

}  // namespace

std::uint16_t CheckShownWritable(os::NameResolver& names, std::string_view shownDos, Staging& staging) {
    std::string target;
    if (std::uint16_t error = ShownTarget(names, shownDos, target, staging.reason)) return error;
    const os::EntryFacts shown = os::FactsOfFile(target);
    if (!shown.exists || !shown.ordinary) return 0;  // nothing there to keep as it is
    if (shown.readOnly) return Refused(staging, "it is read-only for every user");
    return os::MayWrite(target, staging.reason);
}

std::uint16_t CreateStaging(os::NameResolver& names, std::string_view shownDos, Staging& staging) {
    const std::string dir = os::ResolveName(names, shownDos).dir;
    SweepLeftovers(dir);
    os::Making made = os::Making::Taken;
    std::uint16_t error = 0;
    for (int tries = 0; tries < kFolderTries && made == os::Making::Taken; ++tries) {
        made = os::MakePrivateFolder(dir, RandomFolderName(), staging.folder, error, staging.reason);
    }
    if (made == os::Making::Failed) return error;
    if (made == os::Making::Taken) return Refused(staging, "each new name was taken at once");
    staging.path = os::NativeNameIn(staging.folder.path, kStagingInside);
    // Made here, for this user alone, so that a leftover's bulletin is known for a refresh's.
    if (std::uint16_t failed = os::CreatePrivateFile(staging.folder, kStagingInside, staging.reason)) return failed;
    return os::NameForProgram(staging.folder, FolderPart(shownDos), kStagingInside, staging.forProgram, staging.reason);
}

std::uint16_t InspectStaging(Staging& staging, std::size_t tailSize, StagedBulletin& found) {
    found = {};
    os::CloseHandleOf(staging.handle);
    os::EntryFacts made;
    if (std::uint16_t error = os::OpenInFolder(staging.folder, kStagingInside, staging.handle, made, staging.reason)) {
        return error;
    }
    if (!made.exists) {
        found.ours = true;  // glimlist made no bulletin
        return 0;
    }
    found.ours = made.ordinary && made.ours && made.links == 1;
    if (!found.ours) return 0;
    staging.group = made.group;
    found.size = made.size;
    found.tail.assign(static_cast<std::size_t>(std::min<std::uint64_t>(found.size, tailSize)), '\0');
    if (found.tail.empty()) {
        os::CloseHandleOf(staging.handle);  // empty as this refresh made it: nothing to put in place
        return 0;
    }
    return os::ReadAt(staging.handle, found.size - found.tail.size(), found.tail, staging.reason);
}

std::uint16_t PublishStaging(os::NameResolver& names, Staging& staging, std::string_view shownDos, std::string& note) {
    std::string target;
    if (std::uint16_t error = ShownTarget(names, shownDos, target, staging.reason)) return error;
    const os::EntryFacts shown = os::FactsOfFile(target);
    if (shown.exists && !shown.ordinary) return Refused(staging, "it is no ordinary file");  // a folder, FIFO or device
    // Never a set-user-ID, set-group-ID or sticky bit: whoever may write the folder could put
    // them on a file there and so get a program that runs as this user.
    const int mode = !shown.exists ? os::NewFileMode() : shown.mode < 0 ? -1 : shown.mode & 0777;
    bool groupKept = true;
    if (std::uint16_t error =
            os::SetModeAndGroup(staging.handle, mode, shown.exists ? shown.groupId : -1, groupKept, staging.reason)) {
        return error;
    }
    if (!groupKept) {
        note = target + " now has group " + staging.group + " instead of " + shown.group +
               ", which this user may not give it (under systemd: Group=" + shown.group +
               " in a drop-in of the service)";
    }
    return os::ReplaceWith(staging.folder, kStagingInside, staging.handle, target, staging.reason);
}

void DiscardStaging(Staging& staging) {
    os::CloseHandleOf(staging.handle);
    if (staging.folder.handle < 0) return;
    os::RemoveInFolder(staging.folder, kStagingInside);
    os::RemoveHeldFolder(staging.folder);
}
