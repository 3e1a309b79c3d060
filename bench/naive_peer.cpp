// glimlist-naive NODE OUTFILE HEADERFILE: the plain way to make the same bulletin, for the
// benchmark to compare against. It walks the upload log one record at a time (a size test
// and a 151-byte read for each record), picks today's records the same way and tests each
// file with one lstat of its path, with no directory listings and no case resolution. Its
// console shows glimlist's progress line and "Done", without the banner.
// On a host whose names are spelled on disk as in the log, its bulletin equals glimlist's.
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "bulletin/bulletin.h"
#include "driver/run.h"
#include "host/host_files.h"
#include "platform/platform.h"
#include "report/console.h"
#include "text/command_words.h"
#include "text/text_helpers.h"
#include "upload_records.h"

namespace {

// The POSIX path of a DOS path: the drive through GLIMLIST_DRIVE_<X>, slashes for backslashes.
std::string PlainPath(const ShortText& dosPath) {
    std::string path = ToString(dosPath).substr(0, 79);
    if (path.size() >= 2 && path[1] == ':') {
        std::string root = os::EnvironmentValue(std::string("GLIMLIST_DRIVE_") + path[0]);
        if (!root.empty()) path = root + path.substr(2);
    }
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

bool PlainPresent(const ShortText& dosPath) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(PlainPath(dosPath), error));
}

}  // namespace

int main(int argc, char** argv) {
    os::StartConsole();
    UnscrambleText(TrailerLine, kScrambleOffset);
    std::vector<ShortText> words = CommandWords(os::CommandLineOf(argc, argv));
    if (words.size() != 3) {
        Check(ConsoleWriteLine("* Syntax: glimlist-naive <Node> <Outfile> <Headerfile>"), site::kSyntaxLine);
        EndRun(0);
    }
    os::NameResolver names;
    NodeConfigRecord config = ReadNodeConfig(names, words[0]);
    ShortText today = TodayStamp();

    os::File log;
    if (os::OpenHostFile(names, View(UploadLogFile(config.UploadDir)), log) != 0) {
        Check(ConsoleWriteLine("* No Upload.Dat to process.."), site::kNoUploadLog);
        EndRun(0);
    }
    Bulletin bulletin;
    CreateBulletin(names, bulletin, words[1]);
    CopyHeader(names, bulletin, words[2]);
    Check(ConsoleWrite("* Creating glimmerlog bulletin..."), site::kProgress);

    std::uint64_t position = 0;
    for (;;) {
        std::uint64_t size = 0;
        Check(os::MeasureFileSize(log, size), site::kLogSize);
        if (position >= size) break;
        std::uint8_t bytes[kUploadRecordSize];
        std::size_t got = 0;
        Check(os::ReadFromFile(log, bytes, sizeof bytes, got), site::kLogRead);
        if (got < sizeof bytes) RuntimeFailure(100, site::kLogRead);
        position += got;
        UploadRecord record = DecodeUploadRecord(bytes);
        if (IsTodaysUpload(record, today)) AddListingEntry(bulletin, record, PlainPresent(record.UploadPath));
    }
    FinishListing(bulletin);
    WriteStatisticsBlock(names, bulletin, config.StatsDir, words[0], TrailerLine);
    CloseBulletin(bulletin);
    Check(os::CloseOpenFile(log), site::kLogClose);
    Check(ConsoleWriteLine("Done"), site::kDone);
    EndRun(0);
}
