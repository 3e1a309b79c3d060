// One refresh: the lock, the staging file, the glimlist run and, only for a complete bulletin,
// the rename over the shown one; and the names that belong to one shown bulletin.
#include "refresh/refresh.h"

#include "bulletin/bulletin_format.h"
#include "platform/refresh_seam.h"
#include "refresh/upload_log.h"

namespace {

constexpr std::string_view kStagingSuffix = ".$$$";
constexpr std::string_view kLockSuffix = ".lck";

std::string Number(int n) { return std::to_string(n); }

// Lets the staging file and the lock go, and gives the exit status.
int Finish(os::Staging& staging, int status) {
    os::DiscardStaging(staging);
    os::UnlockBulletin(staging);
    return status;
}

}  // namespace

std::string NameOnDisk(const std::string& dosName) {
    os::NameResolver names;
    return os::ResolveName(names, dosName).path;
}

std::string StagingNameOf(const std::string& shown) { return shown + std::string(kStagingSuffix); }

std::string LockNameOf(const std::string& shown) { return shown + std::string(kLockSuffix); }

std::string StagingProblem(const std::string& shown) {
    if (shown.empty()) return "an empty bulletin name";
    if (os::NameEndsWith(shown, kStagingSuffix)) {
        return "the bulletin " + shown + " ends in the staging suffix $$$ itself: name it otherwise";
    }
    if (StagingNameOf(shown).size() > os::kLongestDosName) {
        return "the staging name " + StagingNameOf(shown) + " is longer than the 79 characters of a DOS name";
    }
    return {};
}

int RefreshBulletin(const RefreshJob& job) {
    os::NameResolver names;  // the disk as it is now, for this refresh alone
    const std::string stagingDos = StagingNameOf(job.shown);
    const std::string shownFile = os::ResolveName(names, job.shown).path;
    os::Staging staging;
    if (std::uint16_t error = os::LockBulletin(names, LockNameOf(job.shown), staging)) {
        os::ReportLine("* Cannot lock " + os::ResolveName(names, LockNameOf(job.shown)).path + " (error " +
                       Number(error) + "): " + shownFile + " is left as it was");
        return 1;
    }
    if (std::uint16_t error = os::CreateStaging(names, stagingDos, staging)) {
        os::ReportLine("* Cannot create the staging file " + os::ResolveName(names, stagingDos).path + " (error " +
                       Number(error) + "): " + shownFile + " is left as it was");
        return Finish(staging, 1);
    }
    const std::string stagingFile = staging.path;
    os::Process glimlist;
    if (std::uint16_t error = os::StartProgram(job.program, {job.node, stagingDos, job.header}, glimlist)) {
        os::ReportLine("* Cannot start " + job.program + " (error " + Number(error) + "): " + shownFile +
                       " is left as it was");
        return Finish(staging, 1);
    }
    int status = 1;
    if (std::uint16_t error = os::WaitForProgram(glimlist, status)) {
        os::ReportLine("* Lost " + job.program + " (error " + Number(error) + "): " + shownFile + " is left as it was");
        return Finish(staging, 1);
    }
    if (status != 0) {
        os::ReportLine("* glimlist ended with " + Number(status) + ": " + shownFile + " is left as it was, " +
                       stagingFile + " is removed");
        return Finish(staging, status);
    }
    bool ours = false;
    std::uint64_t size = 0;
    std::string tail;
    std::uint16_t error = os::InspectStaging(staging, kClosingLineWithEndSize, ours, size, tail);
    if (error != 0 || !ours) {
        os::ReportLine("* " + stagingFile + " is no longer the file this refresh made: " + shownFile +
                       " is left as it was");
        return Finish(staging, 1);
    }
    if (size == 0) {
        // No upload log to process: stale for a reason the sysop must hear of when it is there.
        const std::string problem = UnopenedLogProblem(job.node);
        os::ReportLine("* glimlist made no bulletin: " + (problem.empty() ? "" : problem + "; ") + shownFile +
                       " is left as it is");
        return Finish(staging, problem.empty() ? 0 : 1);
    }
    if (!IsClosingLineWithEnd(tail)) {
        os::ReportLine("* glimlist ended with 0 but " + stagingFile + " lacks the closing line: " + shownFile +
                       " is left as it was, " + stagingFile + " is removed");
        return Finish(staging, 1);
    }
    std::string note;
    if (std::uint16_t failed = os::PublishStaging(names, staging, job.shown, note)) {
        os::ReportLine("* " + shownFile + " cannot be replaced (error " + Number(failed) + "): it is left as it was, " +
                       stagingFile + " is removed");
        return Finish(staging, 1);
    }
    if (!note.empty()) os::ReportLine("* Warning: " + note);
    os::ReportLine("* " + shownFile + " is replaced by the new bulletin");
    return Finish(staging, 0);
}
