// The upload log's DOS name from the node's configuration record, read without ending the run.
#include "refresh/upload_log.h"

#include <vector>

#include "host/records.h"
#include "platform/platform.h"
#include "refresh/refresh.h"
#include "text/short_text.h"

std::string UploadLogName(const std::string& node, std::string& problem) {
    ShortText system(os::EnvironmentValue("SYSTEM"));
    if (Length(system) == 0) {
        problem = "the environment variable SYSTEM is not set";
        return {};
    }
    const std::string config = ToString(system + ShortText("\\Config.") + ShortText(node));
    os::File file;
    if (std::uint16_t error = os::OpenForReading(config, file)) {
        problem = "cannot open " + NameOnDisk(config) + " (error " + std::to_string(error) + ")";
        return {};
    }
    std::vector<std::uint8_t> record(kNodeConfigRecordSize);
    std::size_t got = 0;
    std::uint16_t error = os::ReadFromFile(file, record.data(), record.size(), got);
    os::CloseOpenFile(file);
    if (error != 0 || got < record.size()) {
        problem = "cannot read the node's record from " + NameOnDisk(config);
        return {};
    }
    return ToString(DecodeNodeConfig(record.data()).UploadDir + ShortText("\\Upload.dat"));
}
