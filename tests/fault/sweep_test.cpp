// The I/O failure sweep: a normal run is traced once, then run again for every call it made
// (open, read, write, close, stat, lstat, fstat, opendir, readdir, closedir) and every errno
// that maps to its own error number, with exactly that call failing. Each run must end as
// the failing operation says, show "Done" only over a complete bulletin and leave every
// host file byte for byte as it was.
#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "harness.h"
#include "host_snapshot.h"
#include "report/console.h"
#include "report/failure_sites.h"

namespace e2e {
namespace {

// errno injected, and the error number the report must show for it.
struct Injected {
    int error;
    int number;
};
const Injected kErrnos[] = {{ENOENT, 2}, {EACCES, 5}, {EMFILE, 4}, {ENOSPC, 101}, {EIO, 162}};

// The bulletin gathers its text and writes it out whenever this much has gathered.
constexpr std::size_t kBulletinBuffer = 64 * 1024;

struct Call {
    std::string name;    // open, read, ...
    std::string target;  // the path, or the path the descriptor was opened with
};

// Which of the run's files a call touches.
enum class Role { Config, Log, Stats, Header, Bulletin, Stdout, Other };

// How a run with one failing call must end.
enum class Kind {
    Report,       // the run-time error report for site, with the injected errno's number
    NoLog,        // "* No Upload.Dat to process..", exit 0, no bulletin
    NoHeader,     // the headerfile message, then a whole bulletin without the header
    ConsoleLost,  // the buffered console could not be written out: exit code only
    AsNormal,     // the failure is absorbed: the reference run's console and bulletin
    Lookup,       // a name lookup or presence test failed: see LookupOutcomeOk
};

struct Expect {
    Kind kind = Kind::AsNormal;
    FailureSite site{};
};

// Where each section of the bulletin is written out, in the order of the run.
enum class Section { Header, Listing, Stats, Trailer };

// Host shapes: what the reference run finds.
enum class Shape { Normal, NoHeader, NoLog, NoSystem, Syntax };

struct Variant {
    const char* name;
    Shape shape;
    Stdout console;
    int flushIn;  // -1: no mid-run write-out; else the Section the first one falls in
};

std::ostream& operator<<(std::ostream& os, const Variant& v) { return os << v.name; }

// The step of the run in which a site is tested; console text of earlier steps precedes it.
int StepOf(FailureSite s) {
    if (s.area == 0x0001) {
        switch (s.operation) {
            case 0x0010: return 1;   // banner
            case 0x0020: return 3;   // syntax line
            case 0x0030: return 7;   // no upload log
            case 0x0040: return 10;  // progress
            default: return 15;      // Done
        }
    }
    if (s.area == 0x0002) return 5;
    if (s.area == 0x0003) return s == site::kLogClose ? 14 : 11;
    if (s.area == 0x0004) return 13;
    if (s == site::kBulletinCreate) return 8;
    if (s == site::kListingWrite) return 11;
    if (s == site::kStatsWrite || s == site::kTrailerWrite) return 13;
    if (s == site::kBulletinFlush || s == site::kBulletinClose) return 14;
    return 9;  // the header's sites
}

std::string Report(int number, FailureSite s) {
    return ToString(RuntimeErrorReport(static_cast<std::uint16_t>(number), s));
}

std::string HeaderMessage() { return HeaderNotFound("HEADER.TXT"); }

// A present file shown as missing is the only change a failed presence test may make.
std::string Presence(std::string s) {
    for (std::size_t at = s.find("@X05"); at != std::string::npos; at = s.find("@X05", at)) s[at + 3] = '7';
    return s;
}

bool StartsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }
bool EndsWith(const std::string& s, const std::string& p) {
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

class SweepTest : public HostTest, public ::testing::WithParamInterface<Variant> {
   protected:
    // One console message of the reference run: the site testing its write, its text.
    struct Message {
        FailureSite site;
        std::string text;
    };

    std::vector<std::string> words = {"1", "BULLETIN.TXT", "HEADER.TXT"};
    std::string headerBytes;                  // the header file as written
    std::string reference;                    // the reference run's bulletin ("" when none)
    bool referenceBulletin = false;           // whether the reference run made one
    std::string referenceConsole;             // and its console
    std::vector<Message> messages;            // its console messages, in order
    std::vector<Call> trace;                  // its calls
    std::vector<FailureSite> bulletinWrites;  // the site of each write-out of the bulletin
    std::map<std::string, std::string> hostFiles;
    std::set<std::pair<int, int>> reached;  // sites that a report was expected at

    fs::path TraceFile() const { return root / ".trace"; }

    void WriteUploads() {
        const std::string today = Today();
        std::vector<HostUpload> uploads;
        for (int i = 0; i < 900; ++i) uploads.push_back({"C:\\OLD\\FILE" + std::to_string(i) + ".ZIP", "01-01-90"});
        uploads[3] = {"C:\\FILES\\GAME.ZIP", today};  // present
        uploads[10] = {"C:\\files\\doc.txt", today};  // present, spelled in another case
        uploads[400] = {"C:\\UP\\GONE.ZIP", today};   // missing, and so is its folder
        uploads[880] = {"C:\\FILES\\*.ZIP", today};   // a wildcard that fits GAME.ZIP
        uploads[899] = {"C:\\FILES\\SUB", today};     // a directory
        WriteLog(uploads);
        Write("c/FILES/GAME.ZIP", "game");
        Write("c/FILES/DOC.TXT", "doc");
        fs::create_directories(C() / "FILES" / "SUB");
    }

    // A header of the given size in bytes: lines of 100 characters, then one shorter line.
    static std::string HeaderOfSize(std::size_t size) {
        std::string h;
        for (int n = 0; h.size() + 102 <= size; ++n) {
            std::string line = "@X0" + std::to_string(n % 10) + " header line " + std::to_string(n) + " ";
            h += line + std::string(100 - line.size(), '=') + "\r\n";
        }
        if (size > h.size()) h += std::string(size - h.size() - 2, '-') + "\r\n";
        return h;
    }

    // Sizes the header so the bulletin is first written out in the section asked for.
    std::string SizedHeader(int flushIn) {
        if (flushIn < 0) return "HEADER\r\n";
        if (flushIn == static_cast<int>(Section::Header)) return HeaderOfSize(kBulletinBuffer + 5000);
        Write("HEADER.TXT", "");
        RunResult plain = RunWords(words);
        EXPECT_EQ(plain.exitCode, 0);
        std::vector<std::string> lines = Lines(Bulletin());
        // Sections after the header: listing lines up to the empty line, 2 statistics lines,
        // the trailer and the closing line.
        std::size_t first = 0, offset = 0;
        std::size_t listing =
            static_cast<std::size_t>(std::find(lines.begin(), lines.end(), "\r\n") - lines.begin()) + 1;
        std::size_t starts[] = {0, listing, listing + 2};
        first = starts[flushIn - 1];
        for (std::size_t i = 0; i < first; ++i) offset += lines[i].size();
        std::size_t size = kBulletinBuffer - offset - 1;
        if (size % 102 == 1) --size;
        return HeaderOfSize(size);
    }

    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find("\r\n", at);
            end = end == std::string::npos ? text.size() : end + 2;
            lines.push_back(text.substr(at, end - at));
            at = end;
        }
        return lines;
    }

    // Where the bulletin of the reference run was written out: whenever the buffer filled
    // after a line, in that line's section, and the rest at the close.
    void PlanBulletinWrites() {
        std::vector<std::string> lines = Lines(reference);
        std::size_t headerLines = Lines(GetParam().shape == Shape::NoHeader ? "" : headerBytes).size();
        std::size_t emptyAt = static_cast<std::size_t>(
            std::find(lines.begin() + static_cast<long>(headerLines), lines.end(), "\r\n") - lines.begin());
        std::size_t held = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            held += lines[i].size();
            if (held < kBulletinBuffer) continue;
            held = 0;
            if (i < headerLines)
                bulletinWrites.push_back(site::kHeaderWrite);
            else if (i <= emptyAt)
                bulletinWrites.push_back(site::kListingWrite);
            else if (i <= emptyAt + 2)
                bulletinWrites.push_back(site::kStatsWrite);
            else
                bulletinWrites.push_back(site::kTrailerWrite);
        }
        if (held > 0) bulletinWrites.push_back(site::kBulletinFlush);
    }

    std::map<std::string, std::string> Env(long nth, int error, bool traced) const {
        std::map<std::string, std::string> e = env;
        e["LD_PRELOAD"] = std::string(GLIMFAULT_SHIM) + " " + FIU_POSIX_PRELOAD;
        e["GLIMFAULT_NTH"] = std::to_string(nth);
        e["GLIMFAULT_ERRNO"] = std::to_string(error);
        if (traced) e["GLIMFAULT_TRACE"] = TraceFile().string();
        return e;
    }

    // Every file of the host tree and the header, with its bytes.
    std::map<std::string, std::string> HostFiles() const { return FilesUnder(C(), {root / "HEADER.TXT"}); }

    RunResult RunFaulted(long nth, int error, bool traced = false) {
        fs::remove(root / "BULLETIN.TXT");
        return e2e::Run(words, Env(nth, error, traced), root, GetParam().console);
    }

    void SetUpHost() {
        const Variant& v = GetParam();
        if (v.shape != Shape::NoSystem) WriteConfig();
        if (v.shape != Shape::NoLog) WriteUploads();
        NodeStatsRecord stats;
        stats.TodayFilesUp = 5;
        stats.TodayBytesUp = 123456;
        stats.RecordBytesUp = -1;
        WriteStats(stats);
        if (v.shape == Shape::NoSystem) env.erase("SYSTEM");
        if (v.shape == Shape::Syntax) words.pop_back();
        headerBytes = SizedHeader(v.flushIn);
        if (v.shape != Shape::NoHeader) Write("HEADER.TXT", headerBytes);
        if (v.shape == Shape::NoHeader) fs::remove(root / "HEADER.TXT");
    }

    void TraceReference() {
        const Variant& v = GetParam();
        RunResult r = RunFaulted(0, 0, true);
        referenceConsole = r.out;
        reference = Bulletin(&referenceBulletin);
        messages = {{site::kBanner, kBanner}};
        switch (v.shape) {
            case Shape::Syntax: messages.push_back({site::kSyntaxLine, kSyntax}); break;
            case Shape::NoSystem: messages.push_back({site::kSystemNotSet, kNoSystem}); break;
            case Shape::NoLog: messages.push_back({site::kNoUploadLog, kNoLog}); break;
            case Shape::NoHeader: messages.push_back({site::kHeaderMissingLine, HeaderMessage()}); [[fallthrough]];
            case Shape::Normal:
                messages.push_back({site::kProgress, kProgress});
                messages.push_back({site::kDone, kDone});
                break;
        }
        std::string console;
        for (const Message& m : messages) console += m.text;
        ASSERT_EQ(r.exitCode, v.shape == Shape::NoSystem ? 1 : 0);
        ASSERT_EQ(r.out, console);

        std::ifstream in(TraceFile());
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            std::string index;
            Call call;
            std::getline(fields, index, '\t');
            std::getline(fields, call.name, '\t');
            std::getline(fields, call.target);
            trace.push_back(call);
        }
        ASSERT_FALSE(trace.empty()) << "the shim traced nothing: is it preloaded?";
        if (referenceBulletin) PlanBulletinWrites();
    }

    Role RoleOf(const std::string& target) const {
        if (target == "<stdout>") return Role::Stdout;
        fs::path p = fs::path(target).is_absolute() ? fs::path(target) : root / target;
        // A name the program could not match on disk is the host's spelling, in any case.
        auto is = [&](const fs::path& file) {
            std::string a = p.lexically_normal().string(), b = file.string();
            return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                       return std::tolower(static_cast<unsigned char>(x)) ==
                              std::tolower(static_cast<unsigned char>(y));
                   });
        };
        if (is(C() / "BBS" / "CONFIG.1")) return Role::Config;
        if (is(C() / "BBS" / "LOGS" / "UPLOAD.DAT")) return Role::Log;
        if (is(C() / "BBS" / "STATS" / "BBS1.DAT")) return Role::Stats;
        if (is(root / "HEADER.TXT")) return Role::Header;
        if (is(root / "BULLETIN.TXT")) return Role::Bulletin;
        return Role::Other;
    }

    // What failing the call at index i (from 0) with the errno error must do.
    Expect ExpectFor(std::size_t i, int error) {
        const Call& call = trace[i];
        Role role = RoleOf(call.target);
        auto report = [](FailureSite s) { return Expect{Kind::Report, s}; };
        // The probe of a host file just opened, for read and write access through /proc: a
        // refusal is the open's own; any other failure leaves it to the access check.
        if (call.name == "open" && call.target.rfind("/proc/self/fd/", 0) == 0) {
            if (error != EACCES) return {};
            for (std::size_t j = i; j-- > 0 && role == Role::Other;) {
                if (trace[j].name == "open") role = RoleOf(trace[j].target);
            }
        }
        auto nthOf = [&](Role r, const std::string& name) {
            std::size_t n = 0;
            for (std::size_t j = 0; j < i; ++j) n += trace[j].name == name && RoleOf(trace[j].target) == r;
            return n;
        };
        // The first fstat of a file is the open's own look at what it opened: it fails as the open.
        const bool opensFile = role != Role::Stdout && role != Role::Other;
        if (call.name == "open" || (call.name == "fstat" && opensFile && nthOf(role, "fstat") == 0)) {
            switch (role) {
                case Role::Config: return report(site::kConfigOpen);
                case Role::Log: return {Kind::NoLog, {}};
                case Role::Stats: return report(site::kStatsOpen);
                case Role::Header: return {Kind::NoHeader, {}};
                case Role::Bulletin: return report(site::kBulletinCreate);
                default: break;
            }
        } else if (call.name == "read") {
            switch (role) {
                case Role::Config: return report(site::kConfigRead);
                case Role::Log: return report(site::kLogRead);
                case Role::Stats: return report(site::kStatsRead);
                case Role::Header: return report(site::kHeaderRead);
                default: break;
            }
        } else if (call.name == "close") {
            switch (role) {
                case Role::Config: return report(site::kConfigClose);
                case Role::Log: return report(site::kLogClose);
                case Role::Stats: return report(site::kStatsClose);
                case Role::Header: return report(site::kHeaderClose);
                case Role::Bulletin: return report(site::kBulletinClose);
                default: break;
            }
        } else if (call.name == "write") {
            if (role == Role::Bulletin) {
                std::size_t n = nthOf(role, "write");
                if (n < bulletinWrites.size()) return report(bulletinWrites[n]);
                ADD_FAILURE() << "more bulletin writes than planned: " << n + 1;
                return {};
            }
            if (role == Role::Stdout) {
                if (GetParam().console == Stdout::File) return {Kind::ConsoleLost, {}};
                std::size_t n = nthOf(role, "write");
                if (n < messages.size()) return report(messages[n].site);
                ADD_FAILURE() << "more console writes than messages: " << n + 1;
                return {};
            }
        } else if (call.name == "fstat") {
            if (role == Role::Log) return report(site::kLogSize);
            if (role == Role::Stdout) return {};  // a refinement only
        } else if (call.name == "stat" || call.name == "lstat" || call.name == "opendir" || call.name == "readdir" ||
                   call.name == "closedir") {
            return {Kind::Lookup, {}};
        }
        ADD_FAILURE() << "no expectation for " << call.name << " " << call.target;
        return {};
    }

    // The console text written before the operation at site.
    std::string ConsoleBefore(FailureSite s) const {
        std::string text;
        for (const Message& m : messages)
            if (StepOf(m.site) < StepOf(s) && m.site != s) text += m.text;
        return text;
    }

    std::string WithoutHeader() const {
        return GetParam().shape == Shape::NoHeader ? reference : reference.substr(headerBytes.size());
    }

    // A failed lookup may make a file not found (2, or 3 for its folder) where it is
    // opened, or a present upload missing; nothing else.
    ::testing::AssertionResult LookupOutcomeOk(const RunResult& r, const std::string& bulletin, bool exists) {
        if (r.exitCode == 0 && r.out == referenceConsole && exists == referenceBulletin &&
            Presence(bulletin) == Presence(reference))
            return ::testing::AssertionSuccess();
        if (r.exitCode == 0 && r.out == kBanner + kNoLog && !exists) return ::testing::AssertionSuccess();
        if (r.exitCode == 0 && r.out == kBanner + HeaderMessage() + kProgress + kDone &&
            Presence(bulletin) == Presence(WithoutHeader()))
            return ::testing::AssertionSuccess();
        for (FailureSite s : {site::kConfigOpen, site::kStatsOpen, site::kBulletinCreate}) {
            for (int number : {2, 3}) {
                if (r.exitCode == number && EndsWith(r.out, Report(number, s)) && StartsWith(r.out, kBanner))
                    return ::testing::AssertionSuccess();
            }
        }
        return ::testing::AssertionFailure() << "exit " << r.exitCode << ", console:\n" << r.out;
    }

    void Check(std::size_t i, const Injected& injected, const RunResult& r) {
        Expect e = ExpectFor(i, injected.error);
        bool exists = false;
        std::string bulletin = Bulletin(&exists);
        ASSERT_EQ(r.signal, 0) << "killed by a signal";
        switch (e.kind) {
            case Kind::Report:
                reached.insert({e.site.area, e.site.operation});
                EXPECT_EQ(r.exitCode, injected.number);
                EXPECT_EQ(r.out, ConsoleBefore(e.site) + Report(injected.number, e.site));
                // An incomplete bulletin holds only what a complete one begins with; the look at
                // what the bulletin's open made comes after the open has created it, empty.
                if (trace[i].name == "fstat" && RoleOf(trace[i].target) == Role::Bulletin) {
                    EXPECT_TRUE(exists) << "the bulletin's open created it";
                    EXPECT_EQ(bulletin, "");
                } else if (StepOf(e.site) <= StepOf(site::kBulletinCreate)) {
                    EXPECT_FALSE(exists) << "bulletin created before its step";
                } else {
                    EXPECT_TRUE(exists);
                    EXPECT_EQ(bulletin, reference.substr(0, bulletin.size()))
                        << "bulletin is no beginning of the complete one";
                }
                break;
            case Kind::NoLog:
                EXPECT_EQ(r.exitCode, 0);
                EXPECT_EQ(r.out, kBanner + kNoLog);
                EXPECT_FALSE(exists);
                break;
            case Kind::NoHeader:
                EXPECT_EQ(r.exitCode, 0);
                EXPECT_EQ(r.out, kBanner + HeaderMessage() + kProgress + kDone);
                EXPECT_EQ(bulletin, WithoutHeader());
                break;
            case Kind::ConsoleLost:
                EXPECT_EQ(r.exitCode, injected.number);
                EXPECT_EQ(r.out, "");
                EXPECT_EQ(bulletin, reference);
                break;
            case Kind::AsNormal:
                EXPECT_EQ(r.exitCode, GetParam().shape == Shape::NoSystem ? 1 : 0);
                EXPECT_EQ(r.out, referenceConsole);
                EXPECT_EQ(bulletin, reference);
                break;
            case Kind::Lookup: EXPECT_TRUE(LookupOutcomeOk(r, bulletin, exists)); break;
        }
        if (r.out.find("Done") != std::string::npos) {
            const std::string end = kTrailer + kClosing;
            EXPECT_EQ(bulletin.substr(bulletin.size() - std::min(bulletin.size(), end.size())), end)
                << "Done over an incomplete bulletin";
        }
        EXPECT_EQ(ChangedFiles(hostFiles, HostFiles()), "") << "a host file changed";
    }
};

TEST_P(SweepTest, EveryCallFailingEndsTheRunAsItsOperationSays) {
    if (StaticProgram()) GTEST_SKIP() << "a statically linked glimlist: libfiu cannot preload into it";
    SetUpHost();
    TraceReference();
    if (HasFatalFailure()) return;
    hostFiles = HostFiles();
    int failures = 0;
    for (std::size_t i = 0; i < trace.size() && failures < 10; ++i) {
        for (const Injected& injected : kErrnos) {
            SCOPED_TRACE("call " + std::to_string(i + 1) + " of " + std::to_string(trace.size()) + ": " +
                         trace[i].name + " " + trace[i].target + ", errno " + std::to_string(injected.error));
            RunResult r = RunFaulted(static_cast<long>(i + 1), injected.error);
            Check(i, injected, r);
            if (HasFailure()) ++failures;
            if (failures >= 10) break;
        }
    }
    RecordProperty("calls", static_cast<int>(trace.size()));
    std::printf("[ sweep    ] %s: %zu calls x %zu errnos\n", GetParam().name, trace.size(), std::size(kErrnos));

    // Every tested operation the run reaches was made to fail.
    std::vector<FailureSite> must;
    Shape shape = GetParam().shape;
    if (shape == Shape::Normal || shape == Shape::NoHeader) {
        must = {site::kConfigOpen, site::kConfigRead,     site::kConfigClose,  site::kLogSize,
                site::kLogRead,    site::kLogClose,       site::kStatsOpen,    site::kStatsRead,
                site::kStatsClose, site::kBulletinCreate, site::kBulletinClose};
        if (shape == Shape::Normal) must.insert(must.end(), {site::kHeaderRead, site::kHeaderClose});
        must.insert(must.end(), bulletinWrites.begin(), bulletinWrites.end());
    }
    if (GetParam().console == Stdout::Terminal)
        for (const Message& m : messages) must.push_back(m.site);
    for (FailureSite s : must)
        EXPECT_TRUE(reached.count({s.area, s.operation})) << "site " << s.area << ":" << s.operation << " never failed";
}

// The header sizes put the first write-out of the bulletin in each of its sections; the
// terminal runs write every console message at once, so each console write is swept too.
INSTANTIATE_TEST_SUITE_P(
    Hosts, SweepTest,
    ::testing::Values(
        Variant{"ConsoleToFile", Shape::Normal, Stdout::File, -1},
        Variant{"BulletinWrittenOutInTheHeader", Shape::Normal, Stdout::File, static_cast<int>(Section::Header)},
        Variant{"BulletinWrittenOutInTheListing", Shape::Normal, Stdout::File, static_cast<int>(Section::Listing)},
        Variant{"BulletinWrittenOutInTheStatistics", Shape::Normal, Stdout::File, static_cast<int>(Section::Stats)},
        Variant{"BulletinWrittenOutInTheTrailer", Shape::Normal, Stdout::File, static_cast<int>(Section::Trailer)},
        Variant{"ConsoleOnTerminal", Shape::Normal, Stdout::Terminal, -1},
        Variant{"NoHeaderOnTerminal", Shape::NoHeader, Stdout::Terminal, -1},
        Variant{"NoLogOnTerminal", Shape::NoLog, Stdout::Terminal, -1},
        Variant{"NoSystemOnTerminal", Shape::NoSystem, Stdout::Terminal, -1},
        Variant{"SyntaxOnTerminal", Shape::Syntax, Stdout::Terminal, -1}),
    [](const ::testing::TestParamInfo<Variant>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

class ShortTransfers : public HostTest {};

// fiu-run itself, at random: reads and writes that move fewer bytes than asked (as on a
// pipe, a network drive or after a signal) must change nothing the run writes.
TEST_F(ShortTransfers, ReadsAndWritesCutShortChangeNothing) {
    if (StaticProgram()) GTEST_SKIP() << "a statically linked glimlist: libfiu cannot preload into it";
    std::vector<HostUpload> uploads;
    for (int i = 0; i < 2000; ++i) uploads.push_back({"C:\\FILES\\F" + std::to_string(i % 40) + ".ZIP", Today()});
    std::string header;
    for (int i = 0; i < 1500; ++i) header += "header line " + std::to_string(i) + "\r\n";
    WriteHost(uploads, header);
    Write("c/FILES/F7.ZIP", "x");
    RunResult normal = RunWords();
    ASSERT_EQ(normal.exitCode, 0);
    const std::string complete = Bulletin();
    for (int round = 0; round < 20; ++round) {
        fs::remove(root / "BULLETIN.TXT");
        RunResult r = RunProgram(FIU_RUN,
                                 {"-x", "-f", "", "-c", "enable_random name=posix/io/rw/read/reduce,probability=0.5",
                                  "-c", "enable_random name=posix/io/rw/write/reduce,probability=0.5", ProgramFile(),
                                  "1", "BULLETIN.TXT", "HEADER.TXT"},
                                 env, root);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, NormalConsole());
        EXPECT_EQ(Bulletin(), complete) << "round " << round;
    }
}

// A read of the log that meets a record the host is still writing moves only part of it,
// and the log, measured after it, holds the whole record: the reader reads again, a few times
// (the first three cases), and a log whose reads never bring the record ends with 100 rather
// than reading for ever.
TEST_F(ShortTransfers, AReadCutInsideARecordIsReadAgainAFewTimes) {
    if (StaticProgram()) GTEST_SKIP() << "a statically linked glimlist: the shim cannot preload into it";
    WriteHost({{"C:\\FILES\\GAME.ZIP", Today()}, {"C:\\FILES\\MORE.ZIP", Today()}});
    RunResult normal = RunWords();
    ASSERT_EQ(normal.exitCode, 0);
    const std::string complete = Bulletin();
    struct Case {
        const char* cut;  // GLIMFAULT_SHORT: the log's reads cut short
        int exitCode;
    };
    const Case cases[] = {
        {"UPLOAD.DAT:100:1", 0}, {"UPLOAD.DAT:1:2", 0}, {"UPLOAD.DAT:0:8", 0}, {"UPLOAD.DAT:0:-1", 100}};
    env["LD_PRELOAD"] = std::string(GLIMFAULT_SHIM) + " " + FIU_POSIX_PRELOAD;
    for (const Case& c : cases) {
        fs::remove(root / "BULLETIN.TXT");
        env["GLIMFAULT_SHORT"] = c.cut;
        RunResult r = RunWords();
        EXPECT_EQ(r.exitCode, c.exitCode) << c.cut << ": " << r.out;
        if (c.exitCode == 0) {
            EXPECT_EQ(r.out, NormalConsole()) << c.cut;
            EXPECT_EQ(Bulletin(), complete) << c.cut;
        } else {
            EXPECT_NE(r.out.find("Runtime error 100 at "), std::string::npos) << c.cut << ": " << r.out;
        }
    }
}

}  // namespace
}  // namespace e2e
