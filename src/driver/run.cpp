// The run from start to end: the banner, the command line, the fixed order of the steps,
// and the run state they share.
#include "driver/run.h"

#include "bulletin/bulletin.h"
#include "host/host_files.h"
#include "report/console.h"
#include "text/command_words.h"
#include "text/text_helpers.h"

namespace {

constexpr std::string_view kBanner = "-_-_[Glimmerlog v1.0 - upload bulletin generator]_-_-_-_-_-_-_-_-_-_-_-_-_-_-_";
static_assert(kBanner.size() == 78, "the banner is 78 characters long");

// Given only at compile time, so that the readable trailer is never stored in the program
// (an unoptimised GCC build keeps a constexpr variable's text even when no code reads it).
consteval std::string_view ReadableTrailer() { return "@X08      -- Made by Glimlist, the Glimmerlog --"; }
static_assert(ReadableTrailer().size() == 48, "the trailer line is 48 characters long");

// Everything a run keeps from start to end.
struct RunState {
    ShortText NodeId;
    ShortText OutputName;
    ShortText HeaderName;
    ShortText UploadDir;
    ShortText StatsDir;
    ShortText TodayStamp;
    os::NameResolver names;  // every file call of the run finds its name through it
    UploadLog log;
    Bulletin bulletin;
};

}  // namespace

constinit ShortText TrailerLine = ScrambledText(ReadableTrailer(), kScrambleOffset);

ShortText BannerLine() { return ShortText(kBanner); }

void RunGlimlist(const os::CommandLine& line) {
    RunState run;

    // Announce: the banner, the trailer made readable, exactly three words.
    Check(ConsoleWriteLine(BannerLine()), site::kBanner);
    UnscrambleText(TrailerLine, kScrambleOffset);
    std::vector<ShortText> words = CommandWords(line);
    if (words.size() != 3) {
        Check(ConsoleWriteLine("* Syntax: Glimlist.Exe <Node> <Outfile> <Headerfile>"), site::kSyntaxLine);
        EndRun(0);
    }
    run.NodeId = words[0];
    run.OutputName = words[1];
    run.HeaderName = words[2];

    // Configure: the node's directories, and the one reading of the date for the whole run.
    NodeConfigRecord config = ReadNodeConfig(run.names, run.NodeId);
    run.UploadDir = config.UploadDir;
    run.StatsDir = config.StatsDir;
    run.TodayStamp = TodayStamp();

    // Open the log; without one nothing is created.
    if (!OpenUploadLog(run.names, run.log, run.UploadDir)) {
        Check(ConsoleWriteLine("* No Upload.Dat to process.."), site::kNoUploadLog);
        EndRun(0);
    }

    // Write: the header, then today's uploads in log order (the others pass unread), then
    // the statistics block and the trailer.
    CreateBulletin(run.names, run.bulletin, run.OutputName);
    CopyHeader(run.names, run.bulletin, run.HeaderName);
    Check(ConsoleWrite("* Creating glimmerlog bulletin..."), site::kProgress);
    while (const UploadRecord* record = NextTodaysUpload(run.log, run.TodayStamp)) {
        AddListingEntry(run.bulletin, *record, UploadFilePresent(run.names, run.log, record->UploadPath));
    }
    FinishListing(run.bulletin);
    WriteStatisticsBlock(run.names, run.bulletin, run.StatsDir, run.NodeId, TrailerLine);

    // Close: the bulletin first, then the log; "Done" completes the progress line.
    CloseBulletin(run.bulletin);
    CloseUploadLog(run.log);
    Check(ConsoleWriteLine("Done"), site::kDone);
    EndRun(0);
}
