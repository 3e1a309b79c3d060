#include "host/host_files.h"

#include "driver/console.h"

namespace {

constexpr std::size_t kLogReadSize = 64 * 1024;

// Reads record 0 of a host record file: open (read/write, as the host's own tools do),
// read one whole record, close. Every step failing ends the run at its own site.
void ReadFirstRecord(const ShortText& name, std::uint8_t* record, std::size_t size, FailureSite openSite,
                     FailureSite readSite, FailureSite closeSite) {
    os::File file;
    Check(os::OpenHostFile(View(name), file), openSite);
    std::size_t got = 0;
    std::uint16_t error = os::ReadFromFile(file, record, size, got);
    if (error == 0 && got < size) error = 100;
    Check(error, readSite);
    Check(os::CloseOpenFile(file), closeSite);
}

}  // namespace

NodeConfigRecord ReadNodeConfig(const ShortText& nodeId) {
    ShortText system(os::EnvironmentValue("SYSTEM"));
    if (Length(system) == 0) {
        Check(ConsoleWriteLine("* SYSTEM enviroment not set!"), site::kSystemNotSet);
        EndRun(1);
    }
    std::vector<std::uint8_t> record(kNodeConfigRecordSize);
    ReadFirstRecord(system + ShortText("\\Config.") + nodeId, record.data(), record.size(), site::kConfigOpen,
                    site::kConfigRead, site::kConfigClose);
    return DecodeNodeConfig(record.data());
}

bool OpenUploadLog(UploadLog& log, const ShortText& uploadDir) {
    if (os::OpenHostFile(View(uploadDir + ShortText("\\Upload.dat")), log.file) != 0) return false;
    log.buffer.assign(kLogReadSize, 0);
    log.begin = log.end = 0;
    log.position = log.knownSize = 0;
    return true;
}

bool NextUploadRecord(UploadLog& log, UploadRecord& record) {
    if (log.position >= log.knownSize) {
        Check(os::MeasureFileSize(log.file, log.knownSize), site::kLogSize);
        if (log.position >= log.knownSize) return false;
    }
    if (log.end - log.begin < kUploadRecordSize) {
        std::size_t held = log.end - log.begin;
        for (std::size_t i = 0; i < held; ++i) log.buffer[i] = log.buffer[log.begin + i];
        log.begin = 0;
        log.end = held;
        std::size_t got = 0;
        Check(os::ReadFromFile(log.file, log.buffer.data() + held, log.buffer.size() - held, got), site::kLogRead);
        log.end += got;
        if (log.end < kUploadRecordSize) RuntimeFailure(100, site::kLogRead);
    }
    record = DecodeUploadRecord(log.buffer.data() + log.begin);
    log.begin += kUploadRecordSize;
    log.position += kUploadRecordSize;
    return true;
}

bool IsTodaysUpload(const UploadRecord& record, const ShortText& todayStamp) {
    return record.UploadDateLength == Length(todayStamp) && record.UploadDate == todayStamp;
}

bool UploadFilePresent(const ShortText& uploadPath) { return os::EntryPresent(View(uploadPath)); }

void CloseUploadLog(UploadLog& log) { Check(os::CloseOpenFile(log.file), site::kLogClose); }

NodeStatsRecord ReadNodeStats(const ShortText& statsDir, const ShortText& nodeId) {
    std::uint8_t record[kNodeStatsRecordSize];
    ReadFirstRecord(statsDir + ShortText("\\Bbs") + nodeId + ShortText(".Dat"), record, sizeof record,
                    site::kStatsOpen, site::kStatsRead, site::kStatsClose);
    return DecodeNodeStats(record);
}
