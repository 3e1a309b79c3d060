// The upload log's DOS name, found as glimlist finds it, without ending the run.
#include "refresh/upload_log.h"

#include "host/host_files.h"
#include "refresh/refresh.h"
#include "text/short_text.h"

std::string UploadLogName(const std::string& node, std::string& problem) {
    NodeConfigLookup found = LookUpNodeConfig(ShortText(node));
    const std::string config = found.failed == HostStep::NoSystem ? std::string() : NameOnDisk(ToString(found.file));
    const std::string error = " (error " + std::to_string(found.error) + ")";
    switch (found.failed) {
        case HostStep::None: return ToString(UploadLogFile(found.config.UploadDir));
        case HostStep::NoSystem: problem = "the environment variable SYSTEM is not set"; break;
        case HostStep::Open: problem = "cannot open " + config + error; break;
        case HostStep::Read:
        case HostStep::Close: problem = "cannot read the node's record from " + config + error; break;
    }
    return {};
}
