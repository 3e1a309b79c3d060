// One refresh: the lock, the staging folder, the glimlist run and, only for a complete
// bulletin, the rename over the shown one; and the names that belong to one shown bulletin.
#include "refresh/refresh.h"

#include <vector>

#include "bulletin/bulletin_format.h"
#include "platform/check_seam.h"
#include "platform/refresh_seam.h"
#include "refresh/bulletin_lock.h"
#include "refresh/header.h"
#include "refresh/link_trust.h"
#include "refresh/publish_beneath.h"
#include "refresh/staging.h"
#include "refresh/staging_name.h"
#include "refresh/upload_log.h"

namespace {

constexpr std::string_view kLockSuffix = ".lck";
// How often glimlist is started when its start fails for a fault of the moment; any other
// failure is final.
constexpr int kStartTries = 3;
std::string Number(int n) { return std::to_string(n); }

// Lets the staging folder and the lock go, and gives the exit status.
int Finish(Staging& staging, int status) {
    DiscardStaging(staging);
    UnlockBulletin(staging);
    return status;
}

// The exit status of a refresh that a stop ended: 128 and the signal's number.
int Stopped(Staging& staging, const std::string& shownFile) {
    os::ReportLine("* Asked to stop: " + shownFile + " is left as it was");
    return Finish(staging, 128 + os::StopSignal());
}

// Starts glimlist on the words, again where the start failed for a fault of the moment.
std::uint16_t StartGlimlist(const RefreshJob& job, const std::vector<std::string>& words, os::Process& glimlist) {
    for (int tries = 1;; ++tries) {
        const std::uint16_t error = os::StartProgram(job.program, words, glimlist);
        if (error == 0 || !glimlist.again || tries == kStartTries) return error;
        os::ReportLine("* " + job.program + " did not start (" + glimlist.reason + "): once more");
    }
}

// The error's words for a report, and, for a read-only file system inside the unit, its
// cause: the unit's sandbox, which leaves only the folders its drop-in names writable.
std::string ErrorInUnit(const RefreshJob& job, std::uint16_t error, const std::string& reason) {
    std::string text = ErrorText(error, reason);
    if (job.unit.empty() || error != os::kWriteProtected) return text;
    // The drop-in for every node goes with the template: glimlist@.service for glimlist@1.service.
    const std::size_t at = job.unit.find('@'), dot = job.unit.rfind('.');
    const std::string edited =
        at < dot && dot != std::string::npos ? job.unit.substr(0, at + 1) + job.unit.substr(dot) : job.unit;
    return text + ", as inside " + job.unit +
           " every folder is but those its drop-in names with ReadWritePaths= (systemctl edit " + edited + ")";
}

// The name as Windows takes it: trailing dots and blanks dropped.
std::string AsWindowsTakesIt(std::string name) {
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    return name;
}

}  // namespace

// The fallback is asked for only when the failed call left no reason of its own.
std::string ErrorText(std::uint16_t error, const std::string& reason) {
    return "error " + Number(error) + ": " + (reason.empty() ? os::ReasonOfDosError(error) : reason);
}

// The resolver lives for this one call, so a file made or renamed since an earlier report is seen.
std::string NameOnDisk(const std::string& dosName) {
    os::NameResolver names;
    return os::ResolveName(names, dosName).path;
}

// The extension stays in the name: B.TXT is locked by B.TXT.lck and B.ANS by B.ANS.lck, so the two
// don't wait for each other.
std::string LockNameOf(const std::string& shown) { return shown + std::string(kLockSuffix); }

std::string StagingProblem(const std::string& shown) {
    if (shown.empty()) return "an empty bulletin name";
    const std::string folder = FolderPart(shown);
    const std::string last = AsWindowsTakesIt(shown.substr(folder.size()));
    if (os::NameEndsWith(last, kStagingSuffix)) {
        return "the bulletin " + shown + " ends in the staging suffix $$$ itself: name it otherwise";
    }
    if (os::NameEndsWith(last, kLockSuffix)) {
        return "the bulletin " + shown + " is named as another bulletin's lock file (.lck): name it otherwise";
    }
    for (std::size_t at = 0; at < folder.size();) {
        std::size_t end = folder.find_first_of("\\/:", at);
        if (os::NameEndsWith(AsWindowsTakesIt(folder.substr(at, end - at)), kStagingSuffix)) {
            return "the bulletin " + shown + " lies in a folder named as a staging folder ($$$): name it otherwise";
        }
        at = end + 1;
    }
    if (LockNameOf(shown).size() > os::kLongestDosName) {
        return "the lock name " + LockNameOf(shown) + " is longer than the 79 characters of a DOS name";
    }
    // Where glimlist is given the staging bulletin by a name through the folder (Windows).
    if (os::ProgramNameHoldsFolder() && folder.size() + kStagingNameLength > os::kLongestDosName) {
        return "the folder " + folder + " is longer than " + Number(int(os::kLongestDosName - kStagingNameLength)) +
               " characters: a staging name in it would pass the 79 characters of a DOS name";
    }
    return {};
}

int RefreshBulletin(const RefreshJob& job) {
    os::NameResolver names;  // the disk as it is now, for this refresh alone
    const std::string shownFile = os::ResolveName(names, job.shown).path;
    Staging staging;
    // Before anything is made beside it: the lock file and the staging folder go in its folder.
    TrustedWay way;
    if (std::uint16_t error = WalkTrusted(shownFile, way)) {
        os::ReportLine("* " + shownFile + " may not be written by this user (" + ErrorText(error, way.reason) +
                       "): it is left as it is");
        return Finish(staging, error);
    }
    LetGo(way);
    if (std::uint16_t error = LockBulletin(names, LockNameOf(job.shown), staging)) {
        if (os::StopAsked()) return Stopped(staging, shownFile);
        os::ReportLine("* Cannot lock " + os::ResolveName(names, LockNameOf(job.shown)).path + " (" +
                       ErrorInUnit(job, error, staging.reason) + "): " + shownFile + " is left as it was");
        return 1;
    }
    if (std::uint16_t error = CheckShownWritable(names, job.shown, staging)) {
        os::ReportLine("* " + shownFile + " may not be written by this user (" +
                       ErrorInUnit(job, error, staging.reason) + "): it is left as it is");
        return Finish(staging, error);
    }
    if (std::uint16_t error = CreateStaging(names, job.shown, staging)) {
        os::ReportLine("* Cannot make a staging folder beside " + shownFile + " (" +
                       ErrorInUnit(job, error, staging.reason) + "): it is left as it was");
        return Finish(staging, 1);
    }
    os::Process glimlist;
    if (os::StopAsked()) return Stopped(staging, shownFile);
    HeldHeader header;
    const std::string headerName = HeaderForGlimlist(job.header, staging.forProgram, header);
    const std::uint16_t notStarted = StartGlimlist(job, {job.node, staging.forProgram, headerName}, glimlist);
    if (notStarted != 0) LetHeaderGo(header);
    if (std::uint16_t error = notStarted) {
        os::ReportLine("* Cannot start " + job.program + " (" + ErrorText(error, glimlist.reason) + "): " + shownFile +
                       " is left as it was");
        return Finish(staging, 1);
    }
    int status = 1;
    const std::uint16_t lost = os::WaitForProgram(glimlist, status);
    LetHeaderGo(header);
    if (std::uint16_t error = lost) {
        os::ReportLine("* Lost " + job.program + " (" + ErrorText(error, glimlist.reason) + "): " + shownFile +
                       " is left as it was");
        return Finish(staging, 1);
    }
    if (status != 0) {
        os::ReportLine("* glimlist ended with " + Number(status) + ": " + shownFile +
                       " is left as it was, and what glimlist wrote is removed");
        return Finish(staging, os::StopAsked() ? 128 + os::StopSignal() : status);
    }
    if (os::StopAsked()) return Stopped(staging, shownFile);
    StagedBulletin made;
    std::uint16_t error = InspectStaging(staging, kClosingLineWithEndSize, made);
    if (error != 0 || !made.ours) {
        os::ReportLine("* The new bulletin is no longer the file glimlist made for this refresh: " + shownFile +
                       " is left as it was");
        return Finish(staging, 1);
    }
    if (made.size == 0) {
        // No upload log to process: stale for a reason the sysop must hear of when it is there.
        const std::string problem = UnopenedLogProblem(job.node);
        os::ReportLine("* glimlist made no bulletin: " + (problem.empty() ? "" : problem + "; ") + shownFile +
                       " is left as it is");
        return Finish(staging, problem.empty() ? 0 : 1);
    }
    if (!IsClosingLineWithEnd(made.tail)) {
        os::ReportLine("* glimlist ended with 0 but its bulletin lacks the closing line: " + shownFile +
                       " is left as it was, and the cut bulletin is removed");
        return Finish(staging, 1);
    }
    std::string note, reason;
    std::int64_t written = 0;
    const bool first = os::LastWrittenAt(names, job.shown, written, reason) == os::kFileNotFound;
    // Walked again: a folder on the way may have been replaced meanwhile.
    if (std::uint16_t failed = PublishBeneath(names, staging, shownFile, job.shown, note)) {
        os::ReportLine("* " + shownFile + " cannot be replaced (" + ErrorInUnit(job, failed, staging.reason) +
                       "): it is left as it was, and the new bulletin is removed");
        return Finish(staging, 1);
    }
    if (!note.empty()) os::ReportLine("* Warning: " + note);
    os::ReportLine("* " + shownFile +
                   (first ? " is made: the first bulletin of that name" : " is replaced by the new bulletin"));
    return Finish(staging, 0);
}
