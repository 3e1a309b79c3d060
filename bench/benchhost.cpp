// glimlist-benchhost: the one writer of host trees for the tests and the benchmarks (the
// shipped sample host maker is glimlist-sample-host). Drive C of a host is DIR/c, SYSTEM=C:\BBS;
// run glimlist with GLIMLIST_DRIVE_C=DIR/c.
//
// glimlist-benchhost DIR [options]: writes one node of a large host tree into DIR, for timing
// glimlist, the header at DIR/HEADER.ANS. Node N keeps its log and statistics in
// C:\BBS\NODE<N>; its uploads of today point into C:\FILES\NEW<N>, the older ones into
// C:\FILES\OLD (never on disk, since only today's uploads are looked for). Several nodes can
// share one tree, so that every case of a benchmark runs with one directory and one
// environment.
//
//   --node N        the node to write (default 1)
//   --records N     records in the upload log, today's included (default 1000000)
//   --today T       how many of them are dated today, spread evenly (default 100)
//   --present PCT   share of today's files still on disk, in percent (default 90)
//   --dir-files F   entries in C:\FILES\NEW<N>: today's present files and filler (default T)
//   --mismatch      the upload directory and its files are named in lower case on disk
//                   while the log spells them in upper case, as a DOS host does
//   --wild KIND     today's uploads are search patterns: "match" (FILL000123.Z?P, each
//                   fitting one filler entry) or "miss" (NONE000123.Z?P, fitting none)
//   --folders K     today's uploads spread over K folders C:\FILES\NEW<N>\D00000 and on,
//                   each holding F entries of its own (--dir-files)
//
// glimlist-benchhost --append LOG STEM COUNT [PAUSE]: adds COUNT of today's uploads to the
// upload log LOG (a file on this machine), C:\FILES\NEW\<STEM>0001.ZIP and on, each in its
// own open, write and close, as the host adds them while callers upload, with PAUSE
// microseconds between two of them (default 0).
#include <charconv>
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sample_host/host_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: glimlist-benchhost DIR [--node N] [--records N] [--today T] [--present PCT]\n"
    "                          [--dir-files F] [--mismatch] [--wild match|miss] [--folders K]\n"
    "       glimlist-benchhost --append LOG STEM COUNT [PAUSE]\n"
    "       glimlist-benchhost --help\n"
    "\n"
    "Writes host trees for the tests and the benchmarks: one node of a large host, or today's\n"
    "uploads added at the end of an upload log (the small sample host is glimlist-sample-host's).\n";

// A command line that is none of the usages: the program says so and gives the usage.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct BenchHost {
    fs::path root;
    long node = 1;
    long records = 1000000;
    long today = 100;
    long presentPercent = 90;
    long dirFiles = -1;
    bool mismatch = false;
    std::string wild;  // "", "match" or "miss"
    long folders = 0;
};

// The number a command-line word gives, at least least; throws UsageError otherwise.
long NumberArgument(std::string_view name, const char* text, long least = 0) {
    if (text == nullptr) throw UsageError(std::string(name) + " needs a number");
    std::string_view s(text);
    long value = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size() || value < least) {
        throw UsageError(std::string(name) + " is not a number of at least " + std::to_string(least) + ": " + text);
    }
    return value;
}

// A folder word, never an option: "--help" or a mistyped option is not taken for ./--help.
fs::path FolderArgument(const char* text) {
    if (text[0] == '\0' || text[0] == '-') throw UsageError("not a folder: " + std::string(text));
    return text;
}

// The large node's settings from DIR and its options (argv[1] on).
BenchHost ParseArguments(int argc, char** argv) {
    BenchHost host;
    host.root = FolderArgument(argv[1]);
    for (int i = 2; i < argc; ++i) {
        std::string_view option(argv[i]);
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (option == "--mismatch") {
            host.mismatch = true;
            continue;
        }
        if (option == "--node") {
            host.node = NumberArgument(option, value);
        } else if (option == "--records") {
            host.records = NumberArgument(option, value);
        } else if (option == "--today") {
            host.today = NumberArgument(option, value);
        } else if (option == "--present") {
            host.presentPercent = NumberArgument(option, value);
        } else if (option == "--dir-files") {
            host.dirFiles = NumberArgument(option, value);
        } else if (option == "--wild") {
            host.wild = value == nullptr ? "" : value;
            if (host.wild != "match" && host.wild != "miss") throw UsageError("--wild is match or miss");
        } else if (option == "--folders") {
            host.folders = NumberArgument(option, value, 1);
        } else {
            throw UsageError("unknown option " + std::string(option));
        }
        ++i;
    }
    if (host.today > host.records) throw UsageError("--today must not exceed --records");
    if (host.presentPercent > 100) throw UsageError("--present is a percentage");
    return host;
}

std::string Numbered(const char* format, long n) {
    char name[32];
    std::snprintf(name, sizeof name, format, n);
    return name;
}

// Whether today's upload number i is still on disk: the share is spread over the day.
bool TodayPresent(const BenchHost& host, long i) {
    return (i + 1) * host.presentPercent / 100 > i * host.presentPercent / 100;
}

// Today's upload number i as the log names it, below C:\FILES\NEW<N>.
std::string TodayName(const BenchHost& host, long i) {
    std::string folder = host.folders > 0 ? Numbered("D%05ld\\", i % host.folders) : "";
    long dirFiles = host.dirFiles < 0 ? host.today : host.dirFiles;
    if (host.wild == "match") return folder + Numbered("FILL%06ld.Z?P", i % (dirFiles > 0 ? dirFiles : 1));
    if (host.wild == "miss") return folder + Numbered("NONE%06ld.Z?P", i);
    return folder + Numbered("UP%06ld.ZIP", i);
}

// The log, written in chunks so that a log of any size needs little memory here.
void WriteLog(const BenchHost& host, const std::string& newDir, const fs::path& file) {
    const std::string today = TodayForHost();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::vector<HostUpload> chunk;
    long todaySeen = 0;
    for (long r = 0; r < host.records; ++r) {
        // Record r is today's when it starts a new share of the log: T of them, evenly spread.
        bool isToday = host.today > 0 && (r + 1) * host.today / host.records > r * host.today / host.records;
        if (isToday) {
            chunk.push_back({newDir + TodayName(host, todaySeen++), today});
        } else {
            // Older uploads, with dates of other days and one in another form.
            static const char* const kOldDates[] = {"01-02-95", "12-31-99", "06-15-2003", "03/04/96"};
            chunk.push_back({"C:\\FILES\\OLD\\" + Numbered("OLD%07ld.ZIP", r), kOldDates[r % 4]});
        }
        if (chunk.size() == 8192 || r + 1 == host.records) {
            std::string bytes = UploadLogBytes(chunk);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            chunk.clear();
        }
    }
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

// C:\FILES\NEW<N> on disk: today's present files, then filler up to the directory's size;
// with --folders, each of its folders so.
void WriteUploadDirectory(const BenchHost& host, const fs::path& c) {
    const fs::path top = c / "FILES" / Numbered(host.mismatch ? "new%ld" : "NEW%ld", host.node);
    const long folders = host.folders > 0 ? host.folders : 1;
    const long dirFiles = host.dirFiles < 0 ? host.today : host.dirFiles;
    for (long k = 0; k < folders; ++k) {
        const fs::path dir = host.folders > 0 ? top / Numbered(host.mismatch ? "d%05ld" : "D%05ld", k) : top;
        fs::create_directories(dir);
        long written = 0;
        for (long i = k; i < host.today && host.wild.empty(); i += folders) {
            if (!TodayPresent(host, i)) continue;
            WriteHostFile(dir / Numbered(host.mismatch ? "up%06ld.zip" : "UP%06ld.ZIP", i), "");
            ++written;
        }
        for (long i = 0; written < dirFiles; ++i, ++written) {
            WriteHostFile(dir / Numbered(host.mismatch ? "fill%06ld.zip" : "FILL%06ld.ZIP", i), "");
        }
    }
}

void WriteBenchHost(const BenchHost& host) {
    const fs::path c = host.root / "c";
    const std::string nodeDir = Numbered("NODE%ld", host.node);
    WriteHostFile(c / "BBS" / Numbered("CONFIG.%ld", host.node),
                  ConfigBytes("C:\\BBS\\" + nodeDir, "C:\\BBS\\" + nodeDir));
    fs::create_directories(c / "BBS" / nodeDir);
    WriteLog(host, Numbered("C:\\FILES\\NEW%ld\\", host.node), c / "BBS" / nodeDir / "UPLOAD.DAT");
    WriteUploadDirectory(host, c);
    NodeStatsRecord stats;
    stats.TodayFilesUp = static_cast<std::int16_t>(host.today % 30000);
    stats.TodayBytesUp = 123456789;
    stats.TodayCps = 3100;
    stats.RecordFilesUp = 30000;
    stats.RecordBytesUp = 987654321;
    WriteHostFile(c / "BBS" / nodeDir / Numbered("BBS%ld.DAT", host.node), StatsBytes(stats));
    WriteHostFile(host.root / "HEADER.ANS", "@X1FTODAY'S NEW UPLOADS@X07\r\n");
}

// Adds count of today's uploads to the log, each in its own open, write and close.
void AppendUploads(const fs::path& log, const std::string& stem, long count, long pause) {
    const std::string today = TodayForHost();
    for (long i = 1; i <= count; ++i) {
        if (i > 1 && pause > 0) std::this_thread::sleep_for(std::chrono::microseconds(pause));
        AppendHostFile(log, UploadLogBytes({{"C:\\FILES\\NEW\\" + stem + Numbered("%04ld", i) + ".ZIP", today}}));
    }
}

// Does what the command line asks; throws UsageError when it is none of the usages.
void Run(int argc, char** argv) {
    const std::string_view verb = argc > 1 ? argv[1] : "";
    if (verb == "--append") {
        if (argc != 5 && argc != 6) throw UsageError("--append takes LOG STEM COUNT [PAUSE]");
        AppendUploads(argv[2], argv[3], NumberArgument("COUNT", argv[4], 1),
                      argc == 6 ? NumberArgument("PAUSE", argv[5]) : 0);
    } else if (argc > 1) {
        WriteBenchHost(ParseArguments(argc, argv));
    } else {
        throw UsageError("give a folder");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    try {
        Run(argc, argv);
    } catch (const UsageError& e) {
        std::cerr << "glimlist-benchhost: " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "glimlist-benchhost: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
