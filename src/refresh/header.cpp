// The header handed to glimlist through trusted links only, on every system.
#include "refresh/header.h"

#include "platform/refresh_seam.h"
#include "refresh/refresh.h"
#include "refresh/staging_name.h"

namespace {

// The name in the staging folder that glimlist is given for a header it must not read: only
// this refresh's user may make anything there, and it makes no such file.
constexpr std::string_view kNoHeader = "NOHEADER";

}  // namespace

std::string HeaderForGlimlist(const std::string& headerDos, const std::string& stagingForProgram, HeldHeader& held) {
    const std::string headerFile = NameOnDisk(headerDos);
    std::uint16_t error = WalkTrusted(headerFile, held.way);
    std::string reason = held.way.reason;
    if (error == 0 && held.way.folder < 0) error = held.way.missed;
    if (error == 0) error = os::OpenFileBeneath(held.way.folder, held.way.leaf, held.file, reason);
    if (error == 0) return os::NameOfOpenFile(held.file, headerDos);
    LetHeaderGo(held);
    os::ReportLine("* The header " + headerFile + " is not read (" + ErrorText(error, reason) +
                   "): the bulletin is made without it");
    return FolderPart(stagingForProgram) + std::string(kNoHeader);
}

void LetHeaderGo(HeldHeader& held) {
    os::CloseFolder(held.file);
    held.file = -1;
    LetGo(held.way);
}
