// The upload log's DOS name, found as glimlist finds it, without ending the run, and why
// glimlist could not open a log that is there.
#include "refresh/upload_log.h"

#include "host/host_files.h"
#include "platform/refresh_seam.h"
#include "refresh/refresh.h"
#include "text/short_text.h"

std::string UploadLogName(const std::string& node, std::string& problem) {
    os::NameResolver names;  // the disk as it is now
    NodeConfigLookup found = LookUpNodeConfig(names, ShortText(node));
    if (found.failed == HostStep::None) return ToString(UploadLogFile(found.config.UploadDir));
    if (found.failed == HostStep::NoSystem) {
        problem = "the environment variable SYSTEM is not set";
        return {};
    }
    const std::string config = NameOnDisk(ToString(found.file)) + " (" + ErrorText(found.error) + ")";
    problem = (found.failed == HostStep::Open ? "cannot open " : "cannot read the node's record from ") + config;
    return {};
}

std::string UnopenedLogProblem(const std::string& node) {
    std::string problem;
    const std::string logDos = UploadLogName(node, problem);
    if (logDos.empty()) return {};
    os::NameResolver names;  // the disk as it is now
    os::HostFileAccess access = os::AccessToHostFile(names, logDos);
    if (access.unreachable) {
        return "the upload log " + NameOnDisk(logDos) +
               " may be there, but glimlist cannot reach it: this user lacks search access to a folder on its way";
    }
    if (!access.exists) return {};
    const std::string asks = ", and glimlist asks for read and write access";
    std::string why;
    if (!access.ordinary) {
        why = "it is no ordinary file";
    } else if (access.readOnly) {
        why = "it is read-only" + asks;
    } else if (access.appendOnly) {
        why = "it may only be appended to" + asks;
    } else if (!access.mayRead || !access.mayWrite) {
        why = std::string("this user lacks ") +
              (access.mayRead    ? ""
               : access.mayWrite ? "read"
                                 : "read and ") +
              (access.mayWrite ? "" : "write") + " access" + asks;
    } else {
        return {};  // it would open now
    }
    return "the upload log " + NameOnDisk(logDos) + " is there, but glimlist cannot open it: " + why;
}
