// Reading the host's files: the first record of the configuration and statistics files, and
// the upload log walked in large reads, today's records picked by their date bytes.
#include "host/host_files.h"

#include <cstring>

#include "platform/glimlist_seam.h"
#include "report/console.h"

namespace {

// Reads of 128 KiB, as cat makes them, into a page-aligned area of the buffer: the kernel then
// copies whole pages onto whole pages. The part of a record left over from the read before
// is moved in front of the area, so records stay contiguous.
constexpr std::size_t kLogReadSize = 128 * 1024;
constexpr std::size_t kPageSize = 4096;

// Reads record 0 of a host record file: open (refused as a read and write open would be, as
// the host's own tools open it), read one whole record, close. Gives the error number of the
// step that failed, and which one it was; the file is closed whatever happened.
std::uint16_t ReadRecordZero(os::NameResolver& names, const ShortText& name, std::uint8_t* record, std::size_t size,
                             HostStep& failed) {
    os::File file;
    failed = HostStep::Open;
    if (std::uint16_t error = os::OpenHostFile(names, View(name), file)) return error;
    std::size_t got = 0;
    std::uint16_t error = os::ReadFromFile(file, record, size, got);
    if (error == 0 && got < size) error = os::kShortRecordRead;
    failed = HostStep::Read;
    if (error != 0) {
        os::CloseOpenFile(file);
        return error;
    }
    failed = HostStep::Close;
    if (std::uint16_t closed = os::CloseOpenFile(file)) return closed;
    failed = HostStep::None;
    return 0;
}

// The site at which a failed open, read or close of a host record file ends the run.
FailureSite SiteOfStep(HostStep failed, FailureSite openSite, FailureSite readSite, FailureSite closeSite) {
    return failed == HostStep::Open ? openSite : failed == HostStep::Read ? readSite : closeSite;
}

// ReadRecordZero, every step failing ending the run at its own site.
void ReadFirstRecord(os::NameResolver& names, const ShortText& name, std::uint8_t* record, std::size_t size,
                     FailureSite openSite, FailureSite readSite, FailureSite closeSite) {
    HostStep failed = HostStep::None;
    std::uint16_t error = ReadRecordZero(names, name, record, size, failed);
    if (error != 0) RuntimeFailure(error, SiteOfStep(failed, openSite, readSite, closeSite));
}

// A short read that leaves less than a whole record is tried again this many times while
// the log, measured after it, says the record is there: the host was writing it meanwhile.
constexpr int kShortReadRetries = 8;

// Moves the bytes not yet walked (less than a record) just in front of the read area and
// reads the next 128 KiB into the area. False at the end of the log: a read that leaves less
// than a whole record is the end when the log, measured now, is no longer than that record's
// start (the host cut the log while it was read), as a size test before each record would
// find; only a record that is really cut, the log ending inside it, ends the run with 100.
bool RefillLogBuffer(UploadLog& log) {
    std::size_t held = log.end - log.begin;
    std::memmove(log.buffer.data() + log.area - held, log.buffer.data() + log.begin, held);
    log.begin = log.area - held;
    log.end = log.area;
    for (int retry = 0;; ++retry) {
        std::size_t got = 0;
        Check(os::ReadFromFile(log.file, log.buffer.data() + log.end, log.area + kLogReadSize - log.end, got),
              site::kLogRead);
        ++log.reads;
        log.end += got;
        if (log.end - log.begin >= kUploadRecordSize) return true;
        Check(os::MeasureFileSize(log.file, log.knownSize), site::kLogSize);
        if (log.knownSize <= log.position) return false;
        if (log.knownSize - log.position < kUploadRecordSize || retry == kShortReadRetries) {
            RuntimeFailure(os::kShortRecordRead, site::kLogRead);
        }
    }
}

// The next whole record of the log, in the buffer, or nullptr at the end of the log. The end
// test measures the log's size again only when the reader reaches the end it knew of, which
// is when records the host has appended meanwhile can first matter, or when a read finds the
// log shorter than it was (see RefillLogBuffer).
inline const std::uint8_t* RecordAhead(UploadLog& log) {
    if (log.position >= log.knownSize) {
        Check(os::MeasureFileSize(log.file, log.knownSize), site::kLogSize);
        if (log.position >= log.knownSize) return nullptr;
    }
    if (log.end - log.begin < kUploadRecordSize && !RefillLogBuffer(log)) return nullptr;
    return log.buffer.data() + log.begin;
}

// The test of a date field against today's stamp: its length byte is the stamp's length and
// its characters (of which at most the first eight are read) are the stamp's.
inline bool DateIsStamp(std::uint8_t lengthByte, const void* chars, const ShortText& todayStamp) {
    std::size_t n = todayStamp.length;
    if (lengthByte != n || n > kUploadDateCharsRead) return false;
    // The stamp always has eight characters: a compare of fixed size is one instruction.
    if (n == kUploadDateCharsRead) return std::memcmp(chars, todayStamp.chars.data(), kUploadDateCharsRead) == 0;
    return std::memcmp(chars, todayStamp.chars.data(), n) == 0;
}

// True when the record at hand in the read buffer is dated today.
inline bool DatedToday(const std::uint8_t* record, const ShortText& todayStamp) {
    return DateIsStamp(record[kUploadDateOffset], record + kUploadDateOffset + 1, todayStamp);
}

}  // namespace

NodeConfigLookup LookUpNodeConfig(os::NameResolver& names, const ShortText& nodeId) {
    NodeConfigLookup found;
    ShortText system(os::EnvironmentValue("SYSTEM"));
    if (Length(system) == 0) {
        found.failed = HostStep::NoSystem;
        return found;
    }
    found.file = system + ShortText("\\Config.") + nodeId;
    std::vector<std::uint8_t> record(kNodeConfigRecordSize);
    found.error = ReadRecordZero(names, found.file, record.data(), record.size(), found.failed);
    if (found.error == 0) found.config = DecodeNodeConfig(record.data());
    return found;
}

NodeConfigRecord ReadNodeConfig(os::NameResolver& names, const ShortText& nodeId) {
    NodeConfigLookup found = LookUpNodeConfig(names, nodeId);
    if (found.failed == HostStep::None) return found.config;
    if (found.failed == HostStep::NoSystem) {
        Check(ConsoleWriteLine("* SYSTEM enviroment not set!"), site::kSystemNotSet);
        EndRun(1);
    }
    RuntimeFailure(found.error, SiteOfStep(found.failed, site::kConfigOpen, site::kConfigRead, site::kConfigClose));
}

ShortText UploadLogFile(const ShortText& uploadDir) { return uploadDir + ShortText("\\Upload.dat"); }

bool OpenUploadLog(os::NameResolver& names, UploadLog& log, const ShortText& uploadDir) {
    if (os::OpenHostFile(names, View(UploadLogFile(uploadDir)), log.file) != 0) return false;
    log.buffer.assign(kUploadRecordSize + kPageSize + kLogReadSize, 0);
    auto address = reinterpret_cast<std::uintptr_t>(log.buffer.data()) + kUploadRecordSize;
    log.area = kUploadRecordSize + (kPageSize - address % kPageSize) % kPageSize;
    log.begin = log.end = log.area;
    log.position = log.knownSize = log.reads = 0;
    return true;
}

const UploadRecord* NextTodaysUpload(UploadLog& log, const ShortText& todayStamp) {
    while (RecordAhead(log) != nullptr) {
        // The whole records in the buffer are walked in memory (those the host appended since
        // the size was measured among them, as a size test before each would find them); the
        // end test and the next read come only after them.
        std::size_t count = (log.end - log.begin) / kUploadRecordSize;
        const std::uint8_t* first = log.buffer.data() + log.begin;
        std::size_t i = 0;
        while (i < count && !DatedToday(first + i * kUploadRecordSize, todayStamp)) ++i;
        bool found = i < count;
        std::size_t walked = found ? i + 1 : count;
        log.begin += walked * kUploadRecordSize;
        log.position += walked * kUploadRecordSize;
        if (found) {
            DecodeUploadRecordInto(first + i * kUploadRecordSize, log.today);
            return &log.today;
        }
    }
    return nullptr;
}

bool UploadFilePresent(os::NameResolver& names, const UploadLog& log, const ShortText& uploadPath) {
    os::NoteMoment(names, log.reads);
    return os::EntryPresent(names, View(uploadPath));
}

void CloseUploadLog(UploadLog& log) { Check(os::CloseOpenFile(log.file), site::kLogClose); }

NodeStatsRecord ReadNodeStats(os::NameResolver& names, const ShortText& statsDir, const ShortText& nodeId) {
    std::uint8_t record[kNodeStatsRecordSize];
    ReadFirstRecord(names, statsDir + ShortText("\\Bbs") + nodeId + ShortText(".Dat"), record, sizeof record,
                    site::kStatsOpen, site::kStatsRead, site::kStatsClose);
    return DecodeNodeStats(record);
}
