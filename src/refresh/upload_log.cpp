// The upload log's DOS name, found as glimlist finds it, without ending the run, and why
// glimlist could not open a log that is there.
#include "refresh/upload_log.h"

#include "host/host_files.h"
#include "platform/refresh_seam.h"
#include "refresh/refresh.h"
#include "text/short_text.h"

// Success leaves problem untouched, so a caller tells failure by the empty name returned. Each
// failure sets problem before it returns.
std::string UploadLogName(const std::string& node, std::string& problem) {
    os::NameResolver names;  // the disk as it is now
    NodeConfigLookup found = LookUpNodeConfig(names, ShortText(node));
    if (found.failed == HostStep::None) return ToString(UploadLogFile(found.config.UploadDir));
    // Handled before the config file is named below, since without SYSTEM the message is about the
    // variable and not about a file.
    if (found.failed == HostStep::NoSystem) {
        problem = "the environment variable SYSTEM is not set";
        return {};
    }
    const std::string config = NameOnDisk(ToString(found.file)) + " (" + ErrorText(found.error) + ")";
    // Any failed step other than Open that gets this far is worded as a failed read of the node's
    // record.
    problem = (found.failed == HostStep::Open ? "cannot open " : "cannot read the node's record from ") + config;
    return {};
}

std::string HostFileRefusal(os::HostFileAccess access) {
    const std::string asks = ", and glimlist asks for read and write access";
    switch (access) {
        case os::HostFileAccess::NotOrdinary: return "it is no ordinary file";
        case os::HostFileAccess::ReadOnly: return "it is read-only" + asks;
        case os::HostFileAccess::AppendOnly: return "it may only be appended to" + asks;
        case os::HostFileAccess::NoRead: return "this user lacks read access" + asks;
        case os::HostFileAccess::NoWrite: return "this user lacks write access" + asks;
        case os::HostFileAccess::NoReadWrite: return "this user lacks read and write access" + asks;
        case os::HostFileAccess::Refused: return "the system refuses this user read and write access" + asks;
        // Opens, Unreachable and Failed end here too, so a caller must deal with the last two
        // itself or their failure looks like no refusal.
        default: return {};
    }
}

std::string UnopenedLogProblem(const std::string& node) {
    std::string problem;
    const std::string logDos = UploadLogName(node, problem);
    // The reason in problem is dropped here: with no log name there is nothing to say about the
    // log.
    if (logDos.empty()) return {};
    os::NameResolver names;  // the disk as it is now
    os::File log;
    std::uint16_t error = 0;
    const os::HostFileAccess access = os::OpenHostFileJudged(names, logDos, log, error);
    // Only the verdict of the open is wanted, so the log is closed again at once.
    if (access == os::HostFileAccess::Opens) os::CloseOpenFile(log);
    if (access == os::HostFileAccess::Unreachable) {
        return "the upload log " + NameOnDisk(logDos) +
               " may be there, but glimlist cannot reach it: this user lacks search access to a folder on its way";
    }
    // Must come before HostFileRefusal, which gives "" for Failed and would lose the error number.
    if (access == os::HostFileAccess::Failed) {
        return "the upload log " + NameOnDisk(logDos) + " is there, but glimlist cannot open it: " + ErrorText(error);
    }
    // For ReadOnly, for example, the message ends "cannot open it: it is read-only, and glimlist
    // asks for read and write access".
    const std::string why = HostFileRefusal(access);
    if (why.empty()) return {};  // not there, or it would open now
    return "the upload log " + NameOnDisk(logDos) + " is there, but glimlist cannot open it: " + why;
}
