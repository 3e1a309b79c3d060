#include "driver/run.h"

#include "bulletin/bulletin.h"
#include "driver/console.h"
#include "host/host_files.h"
#include "text/text_helpers.h"

namespace {

constexpr std::string_view kBanner =
    "-_-_[Glimmerlog v1.0 - upload bulletin generator]_-_-_-_-_-_-_-_-_-_-_-_-_-_-_";
static_assert(kBanner.size() == 78, "the banner is 78 characters long");

constexpr std::string_view kTrailer = "@X08      -- Made by Glimlist, the Glimmerlog --";
static_assert(kTrailer.size() == 48, "the trailer line is 48 characters long");

// Everything a run keeps from start to end.
struct RunState {
    ShortText NodeId;
    ShortText OutputName;
    ShortText HeaderName;
    ShortText UploadDir;
    ShortText StatsDir;
    ShortText TodayStamp;
    UploadLog log;
    Bulletin bulletin;
};

}  // namespace

constinit ShortText TrailerLine = ScrambledText(kTrailer, kScrambleOffset);

ShortText BannerLine() { return ShortText(kBanner); }

std::vector<ShortText> SplitCommandLine(std::string_view text) {
    std::vector<ShortText> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && static_cast<unsigned char>(text[at]) <= 32) ++at;
        std::size_t start = at;
        while (at < text.size() && static_cast<unsigned char>(text[at]) > 32) ++at;
        if (at > start) words.emplace_back(text.substr(start, at - start));
    }
    return words;
}

std::vector<ShortText> CommandWords(const os::CommandLine& line) {
    if (line.isText) return SplitCommandLine(line.text);
    std::vector<ShortText> words;
    for (const std::string& word : line.words) words.emplace_back(word);
    return words;
}

void RunGlimlist(const os::CommandLine& line) {
    RunState run;

    Check(ConsoleWriteLine(BannerLine()), site::kBanner);                                     // 1
    UnscrambleText(TrailerLine, kScrambleOffset);                                             // 2
    std::vector<ShortText> words = CommandWords(line);                                        // 3
    if (words.size() != 3) {
        Check(ConsoleWriteLine("* Syntax: Glimlist.Exe <Node> <Outfile> <Headerfile>"), site::kSyntaxLine);
        EndRun(0);
    }
    run.NodeId = words[0];
    run.OutputName = words[1];                                                                // 4
    run.HeaderName = words[2];

    NodeConfigRecord config = ReadNodeConfig(run.NodeId);                                     // 5
    run.UploadDir = config.UploadDir;
    run.StatsDir = config.StatsDir;
    run.TodayStamp = TodayStamp();                                                            // 6

    if (!OpenUploadLog(run.log, run.UploadDir)) {                                             // 7
        Check(ConsoleWriteLine("* No Upload.Dat to process.."), site::kNoUploadLog);
        EndRun(0);
    }
    CreateBulletin(run.bulletin, run.OutputName);                                             // 8
    CopyHeader(run.bulletin, run.HeaderName);                                                 // 9
    Check(ConsoleWrite("* Creating glimmerlog bulletin..."), site::kProgress);                // 10

    UploadRecord record;                                                                      // 11
    while (NextTodaysUpload(run.log, run.TodayStamp, record)) {  // the others pass unread
        AddListingEntry(run.bulletin, record, UploadFilePresent(record.UploadPath));
    }
    FinishListing(run.bulletin);                                                              // 12
    WriteStatisticsBlock(run.bulletin, run.StatsDir, run.NodeId, TrailerLine);                // 13
    CloseBulletin(run.bulletin);                                                              // 14
    CloseUploadLog(run.log);
    Check(ConsoleWriteLine("Done"), site::kDone);                                             // 15
    EndRun(0);                                                                                // 16
}
