// glimlist-refresh on a live host: each node's bulletin is put in place whole and only when
// this run made it complete, in a staging folder of its own, never through a link; a run
// that fails or makes nothing changes nothing the callers see; --watch follows the log.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <regex>
#include <set>
#include <thread>

#include "harness.h"

namespace e2e {
namespace {

class RefreshRun : public HostTest {
   protected:
    void SetUp() override {
        HostTest::SetUp();
        if (ForeignProgram() && !UnderWine()) {
            GTEST_SKIP() << "glimlist-refresh starts glimlist itself, which the cross build's emulator does not follow";
        }
        if (!fs::exists(RefreshProgramFile())) {
            GTEST_SKIP() << "no glimlist-refresh beside the glimlist under test";
        }
        WriteHost({{"C:\\FILES\\GAME.ZIP", Today()}});
        WriteConfig("2");
        WriteStats({}, "2");
        fs::create_directories(Gen());
    }

    fs::path Gen() const { return C() / "BBS" / "GEN"; }

    // The file the refresh names in its report for a file of C:\BBS\GEN.
    std::string Named(const std::string& name) const {
        return HostPath(C()) + (UnderWine() ? "\\BBS\\GEN\\" : "/BBS/GEN/") + name;
    }

    // The bulletin of the host's one upload for the node.
    std::string Expected(const std::string& node = "1") const {
        return "HEADER\r\n" + std::string(35, ' ') + "@X05GAME.ZIP \r\n\r\n" + ZeroStatsTail(node);
    }

    std::vector<std::string> Words(const std::string& node = "1", const std::string& shown = "NEWFILES.BBS") const {
        return {node, "C:\\BBS\\GEN\\" + shown, "HEADER.TXT"};
    }

    RunResult Refresh(const std::vector<std::string>& args) { return RunOther(RefreshProgramFile(), args, env, root); }

    Child StartRefresh(const std::vector<std::string>& args, const std::string& out) {
        return StartOther(RefreshProgramFile(), args, env, root, root / out);
    }

    // A copy of glimlist-refresh in root/bin beside a stand-in for glimlist: the shell script
    // given, or under Wine glimlist_standin.exe (GLIMLIST_STANDIN); "" where Wine has none.
    fs::path RefreshBesideStandIn(const std::string& script) {
        const bool wine = UnderWine();
        if (wine && std::getenv("GLIMLIST_STANDIN") == nullptr) return {};
        const fs::path bin = root / "bin", refresh = bin / (wine ? "glimlist-refresh.exe" : "glimlist-refresh");
        fs::create_directories(bin);
        fs::copy_file(RefreshProgramFile(), refresh);
        if (!wine) {
            Write("bin/glimlist", script);
            fs::permissions(bin / "glimlist", fs::perms::owner_all);
            return refresh;
        }
        fs::copy_file(std::getenv("GLIMLIST_STANDIN"), bin / "glimlist.exe");
        // Copies outside the build folder run in its Wine prefix all the same.
        if (env.count("WINEPREFIX") == 0)
            env["WINEPREFIX"] = (fs::path(ProgramFile()).parent_path() / "wineprefix").string();
        return refresh;
    }

    // Four refreshes of node 1 at once, to their end; counts those that did not end with 0 in
    // failed and keeps the first one's report.
    void RefreshRound(int& failed, std::string& firstFailed) {
        std::vector<Child> children;
        for (int i = 0; i < 4; ++i) children.push_back(StartRefresh(Words(), "refresh" + std::to_string(i)));
        for (const Child& child : children) {
            RunResult r = Wait(child);
            if (r.exitCode != 0 && failed++ == 0) firstFailed = r.out;
        }
    }

    // What C:\BBS\GEN holds after node 1's refreshes have ended: the shown bulletin and its
    // lock, no staging folder.
    const std::set<std::string> kShownAndLock{"NEWFILES.BBS", "NEWFILES.BBS.lck"};

    // The names in C:\BBS\GEN.
    std::set<std::string> GenFiles() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Gen())) names.insert(entry.path().filename().string());
        return names;
    }
};

// The local time a --watch line begins with where it does not go to the journal.
const std::regex kLineTime("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ");

// The last line of a report, without its line end and the time a --watch line begins with.
std::string LastLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return std::regex_replace(text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1), kLineTime,
                              "");
}

// A staging folder's name: eight random characters and ".$$$".
const std::string kStagingFolder = "[0-9A-V]{8}\\.\\$\\$\\$";

// The report with each staging folder's random name as XXXXXXXX, so that it can be compared.
std::string Masked(const std::string& report) {
    static const std::regex folder(kStagingFolder + "([/\\\\])NEW");
    return std::regex_replace(report, folder, "XXXXXXXX.$$$$$$$1NEW");
}

// Counts the runs of glimlist a refresh's report shows.
int Runs(const std::string& report) {
    int runs = 0;
    for (std::size_t at = report.find(kBanner); at != std::string::npos; at = report.find(kBanner, at + 1)) ++runs;
    return runs;
}

// The first bulletin is made, a later one replaces it; no report names a staging folder, which
// the sysop never made.
TEST_F(RefreshRun, PutsTheCompleteBulletinInPlaceAndLeavesNoStagingFile) {
    RunResult first = Refresh(Words());
    EXPECT_EQ(first.exitCode, 0) << first.out;
    EXPECT_EQ(ReadAll(Gen() / "NEWFILES.BBS"), Expected());
    EXPECT_EQ(LastLine(first.out), "* " + Named("NEWFILES.BBS") + " is made: the first bulletin of that name");
    EXPECT_EQ(GenFiles(), kShownAndLock);
    RunResult later = Refresh(Words());
    EXPECT_EQ(later.exitCode, 0) << later.out;
    EXPECT_EQ(LastLine(later.out), "* " + Named("NEWFILES.BBS") + " is replaced by the new bulletin");
    EXPECT_EQ(first.out.find("$$$") + later.out.find("$$$"), 2 * std::string::npos) << first.out << later.out;
}

// A refresh with few file handles left fails at whichever open comes first, saying that the
// system has no handle left, never that names were taken; the shown bulletin stays whole and a
// later refresh leaves no staging folder behind.
TEST_F(RefreshRun, NoFileHandleLeftIsNamedAsTheCauseAndTheBulletinStays) {
    if (ForeignProgram() || UnderWine() || !fs::exists("/usr/bin/prlimit")) GTEST_SKIP() << "needs prlimit";
    ASSERT_EQ(Refresh(Words()).exitCode, 0);
    const std::string before = ReadAll(Gen() / "NEWFILES.BBS");
    int failures = 0;
    for (int handles = 4; handles <= 16; ++handles) {
        std::vector<std::string> args = {"--nofile=" + std::to_string(handles), RefreshProgramFile()};
        for (const std::string& word : Words()) args.push_back(word);
        RunResult r = RunOther("/usr/bin/prlimit", args, env, root);
        EXPECT_EQ(r.out.find("taken at once"), std::string::npos) << handles << " handles: " << r.out;
        EXPECT_EQ(ReadAll(Gen() / "NEWFILES.BBS"), before) << handles << " handles";
        if (r.exitCode == 0) continue;
        ++failures;
        EXPECT_NE(LastLine(r.out).find(std::strerror(EMFILE)), std::string::npos) << handles << " handles: " << r.out;
    }
    EXPECT_GT(failures, 0) << "no limit was low enough to fail a refresh";
    ASSERT_EQ(Refresh(Words()).exitCode, 0);
    EXPECT_EQ(GenFiles(), kShownAndLock);
}

TEST_F(RefreshRun, TwoNodesSharingAFolderEachShowTheirOwnWholeBulletinThroughSimultaneousRefreshes) {
    for (const char* node : {"1", "2"}) {
        ASSERT_EQ(Refresh(Words(node, node == std::string("1") ? "NEWFILES.BBS" : "NEWFILES.2")).exitCode, 0);
    }
    std::atomic<bool> running{true};
    std::atomic<int> reads{0}, wrong{0};
    std::string firstWrong;
    std::thread reader([&] {
        while (running) {
            for (const char* node : {"1", "2"}) {
                bool exists = false;
                std::string shown =
                    ReadAll(Gen() / (node == std::string("1") ? "NEWFILES.BBS" : "NEWFILES.2"), &exists);
                ++reads;
                if (!exists || shown != Expected(node)) {
                    if (wrong++ == 0) firstWrong = std::string("node ") + node + (exists ? ": " + shown : ": missing");
                }
            }
        }
    });
    std::vector<Child> children;
    for (int i = 0; i < 20; ++i) {
        const bool one = i % 2 == 0;
        children.push_back(
            StartRefresh(Words(one ? "1" : "2", one ? "NEWFILES.BBS" : "NEWFILES.2"), "refresh" + std::to_string(i)));
    }
    for (const Child& child : children) {
        RunResult r = Wait(child);
        EXPECT_EQ(r.exitCode, 0) << r.out;
    }
    running = false;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(wrong.load(), 0) << "of " << reads.load() << " reads; the first: " << firstWrong;
    EXPECT_EQ(ReadAll(Gen() / "NEWFILES.BBS"), Expected("1"));
    EXPECT_EQ(ReadAll(Gen() / "NEWFILES.2"), Expected("2"));
    EXPECT_EQ(GenFiles(), (std::set<std::string>{"NEWFILES.2", "NEWFILES.2.lck", "NEWFILES.BBS", "NEWFILES.BBS.lck"}));
}

// Waits until the file holds text at least count times; false when the deadline passes first.
bool WaitForTexts(const fs::path& file, const std::string& text, int count, std::chrono::milliseconds deadline) {
    auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        const std::string now = ReadAll(file);
        int seen = 0;
        for (std::size_t at = now.find(text); at != std::string::npos; at = now.find(text, at + 1)) ++seen;
        if (seen >= count) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Waits until the file holds text; false when the deadline passes first.
bool WaitForText(const fs::path& file, const std::string& text, std::chrono::milliseconds deadline) {
    return WaitForTexts(file, text, 1, deadline);
}

const std::string kAwaitsTheRest = "* The upload log ends inside a record: once more when the host has written to it";

// A log caught in the middle of a record, then gone: the shown bulletin stays byte for byte
// through both, and the refresh waits for the host to write to the log before it runs again.
TEST_F(RefreshRun, ACutLogAndThenAMissingLogLeaveTheShownBulletinByteForByte) {
    ASSERT_EQ(Refresh(Words()).exitCode, 0);
    const std::string before = ReadAll(Gen() / "NEWFILES.BBS");
    ASSERT_EQ(before, Expected());

    WriteLog({{"C:\\FILES\\GAME.ZIP", Today()}, {"C:\\FILES\\LATE.ZIP", Today()}}, std::string(50, 'x'));
    Child refresh = StartRefresh(Words(), "refresh.txt");
    ASSERT_TRUE(WaitForTexts(root / "refresh.txt", kAwaitsTheRest, 1, std::chrono::seconds(60)))
        << ReadAll(root / "refresh.txt");
    const std::string cut = Masked(ReadAll(root / "refresh.txt"));
    EXPECT_NE(cut.find("* glimlist ended with 100: " + Named("NEWFILES.BBS") +
                       " is left as it was, and what glimlist wrote is removed"),
              std::string::npos)
        << cut;
    EXPECT_EQ(ReadAll(Gen() / "NEWFILES.BBS"), before);
    EXPECT_EQ(GenFiles(), kShownAndLock);

    fs::remove(C() / "BBS" / "LOGS" / "UPLOAD.DAT");
    RunResult missing = Wait(refresh);
    EXPECT_EQ(missing.exitCode, 0) << missing.out;
    EXPECT_EQ(Runs(missing.out), 2) << missing.out;
    EXPECT_NE(missing.out.find(kBanner + kNoLog), std::string::npos) << missing.out;
    EXPECT_EQ(LastLine(missing.out), "* glimlist made no bulletin: " + Named("NEWFILES.BBS") + " is left as it is");
    EXPECT_EQ(ReadAll(Gen() / "NEWFILES.BBS"), before);
    EXPECT_EQ(GenFiles(), kShownAndLock);
}

// A record the host writes in pieces: each run that finds the log ending inside it is
// followed, once the host has written more, by another, until one finds it whole; the shown
// bulletin stays the old whole one meanwhile.
TEST_F(RefreshRun, ARecordWrittenInPiecesIsListedOnceItIsWhole) {
    ASSERT_EQ(Refresh(Words()).exitCode, 0);
    const std::string before = ReadAll(Gen() / "NEWFILES.BBS");
    const fs::path log = C() / "BBS" / "LOGS" / "UPLOAD.DAT";
    const std::string late = UploadLogBytes({{"C:\\FILES\\LATE.ZIP", Today()}});
    const std::size_t pieces[] = {50, 100, late.size()};  // the record's bytes written by then
    WriteLog({{"C:\\FILES\\GAME.ZIP", Today()}}, late.substr(0, pieces[0]));
    Child refresh = StartRefresh(Words(), "refresh.txt");
    for (int piece = 1; piece < static_cast<int>(std::size(pieces)); ++piece) {
        ASSERT_TRUE(WaitForTexts(root / "refresh.txt", kAwaitsTheRest, piece, std::chrono::seconds(60)))
            << "piece " << piece << ": " << ReadAll(root / "refresh.txt");
        EXPECT_EQ(ReadAll(Gen() / "NEWFILES.BBS"), before) << "piece " << piece;
        AppendHostFile(log, late.substr(pieces[piece - 1], pieces[piece] - pieces[piece - 1]));
    }
    RunResult r = Wait(refresh);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(Runs(r.out), 3) << r.out;
    EXPECT_EQ(LastLine(r.out), "* " + Named("NEWFILES.BBS") + " is replaced by the new bulletin");
    EXPECT_EQ(ReadAll(Gen() / "NEWFILES.BBS"),
              "HEADER\r\n" + std::string(30, ' ') + "@X05GAME.ZIP @X05LATE.ZIP \r\n\r\n" + ZeroStatsTail());
}

// A log that stays cut (the host stopped, or the log is damaged) is tried again no more once
// it has not changed for 15 seconds: the refresh ends with glimlist's 100.
TEST_F(RefreshRun, ALogThatStaysCutEndsWith100AfterTheWait) {
    if (UnderWine()) GTEST_SKIP() << "the wait is the refresh's own code, timed natively: 15 s more under Wine";
    Write("c/BBS/GEN/NEWFILES.BBS", "yesterday\r\n");
    WriteLog({{"C:\\FILES\\GAME.ZIP", Today()}}, std::string(50, 'x'));
    RunResult r = Refresh(Words());
    EXPECT_EQ(r.exitCode, 100) << r.out;
    EXPECT_EQ(Runs(r.out), 1) << r.out;
    EXPECT_NE(r.out.find(kAwaitsTheRest), std::string::npos) << r.out;
    EXPECT_EQ(LastLine(r.out), "* The upload log did not change for 15 seconds: no more runs");
    EXPECT_EQ(ReadAll(Gen() / "NEWFILES.BBS"), "yesterday\r\n");
    EXPECT_EQ(GenFiles(), kShownAndLock);
}

// A log that is there but that glimlist cannot open leaves the bulletin stale for a reason:
// glimlist says there is no log and ends with 0, as it must, but the refresh says what is
// wrong and ends with 1, so that the service shows as failed.
TEST_F(RefreshRun, ALogThatIsThereButCannotBeOpenedIsReportedAndEndsWith1) {
    ASSERT_EQ(Refresh(Words()).exitCode, 0);
    const std::string before = ReadAll(Gen() / "NEWFILES.BBS");
    const fs::path log = C() / "BBS" / "LOGS" / "UPLOAD.DAT";
    // Windows finds names ignoring case itself: the refresh names the log as the host spells it.
    const std::string logName = UnderWine() ? HostPath(C()) + "\\BBS\\LOGS\\Upload.dat" : HostPath(log);
    const std::string asks = ", and glimlist asks for read and write access";
    const std::string cannotOpen = " is there, but glimlist cannot open it: ";
    struct Case {
        const char* what;
        fs::perms mode;           // the log's permission bits, root's own
        bool directory;           // a directory in the log's place
        bool asNobody;            // the refresh runs as the user nobody, everything else its own
        std::string why;          // what the report says after the log's name
        bool folderShut = false;  // the log's folder root's own, 0700: closed to nobody
    };
    const fs::perms r = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const fs::perms w = fs::perms::owner_write;
    std::vector<Case> cases = {
        {"read-only", r, false, false, cannotOpen + "it is read-only" + asks},
        {"a directory", r | w, true, false, cannotOpen + "it is no ordinary file"},
    };
    if (CanRunAsNobody()) {
        cases.push_back(
            {"another user's, 0644", r | w, false, true, cannotOpen + "this user lacks write access" + asks});
        cases.push_back({"another user's, 0600", fs::perms::owner_read | w, false, true,
                         cannotOpen + "this user lacks read and write access" + asks});
        // The log may be nobody's own and open to all: it is its folder that keeps it out of reach.
        cases.push_back({"in another user's 0700 folder", r | w, false, true,
                         " may be there, but glimlist cannot reach it: this user lacks search access to a folder on "
                         "its way",
                         true});
    }
    for (const Case& c : cases) {
        fs::remove_all(log);
        if (c.directory) {
            fs::create_directories(log);
        } else {
            WriteLog({{"C:\\FILES\\GAME.ZIP", Today()}, {"C:\\FILES\\NEW.ZIP", Today()}});
        }
        fs::permissions(log, c.mode);
        fs::permissions(log.parent_path(), c.folderShut ? fs::perms::owner_all : fs::perms::all);
        RunResult run;
        if (c.asNobody) {
            ASSERT_EQ(GiveToNobody(root, root, c.folderShut ? log.parent_path() : log), "");
            run = RunAsNobody(RefreshProgramFile(), Words(), env, root);
        } else {
            run = Refresh(Words());
        }
        EXPECT_EQ(run.exitCode, 1) << c.what << ": " << run.out;
        EXPECT_EQ(run.out.substr(0, kBanner.size() + kNoLog.size()), kBanner + kNoLog) << c.what;
        // A folder nobody may list gives the log's name as the node's record writes it.
        const std::string named = c.folderShut ? HostPath(log.parent_path() / "Upload.dat") : logName;
        EXPECT_EQ(LastLine(run.out), "* glimlist made no bulletin: the upload log " + named + c.why + "; " +
                                         Named("NEWFILES.BBS") + " is left as it is")
            << c.what;
        EXPECT_EQ(ReadAll(Gen() / "NEWFILES.BBS"), before) << c.what;
        EXPECT_EQ(GenFiles(), kShownAndLock) << c.what;
    }
}

// Whoever may write the host's files can name the upload directory with a terminal's control
// sequences: the report names the log with each control character shown as '?', so that
// none reaches the sysop's terminal.
TEST_F(RefreshRun, ALogNamedWithControlSequencesIsReportedAsText) {
    if (UnderWine()) GTEST_SKIP() << "Windows names hold no control characters";
    const std::string folder = "L\x1b[2J\x1b]0;x\aOGS";
    WriteConfig("1", "C:\\BBS\\" + folder);
    fs::create_directories(C() / "BBS" / folder);
    WriteHostFile(C() / "BBS" / folder / "UPLOAD.DAT", UploadLogBytes({{"C:\\FILES\\GAME.ZIP", Today()}}));
    fs::permissions(C() / "BBS" / folder / "UPLOAD.DAT",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    RunResult run = Refresh(Words());
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_EQ(LastLine(run.out), "* glimlist made no bulletin: the upload log " + HostPath(C() / "BBS") +
                                     "/L?[2J?]0;x?OGS/UPLOAD.DAT is there, but glimlist cannot open it: it is "
                                     "read-only, and glimlist asks for read and write access; " +
                                     Named("NEWFILES.BBS") + " is left as it is");
    EXPECT_EQ(run.out.find_first_of("\x1b\a"), std::string::npos) << run.out;
}

// Reads the bulletin while running holds, counting the reads and those that are not expected.
void ReadWhileRunning(const fs::path& bulletin, const std::string& expected, const std::atomic<bool>& running,
                      std::atomic<int>& reads, std::atomic<int>& wrong) {
    while (running) {
        ++reads;
        if (ReadAll(bulletin) != expected) ++wrong;
    }
}

// Whoever may write the bulletin's folder swaps each staging entry it finds there for a link:
// a staging folder is renamed away and a link to a folder of the sysop's put at its name, a
// staging file becomes a link to a file of the sysop's. Nothing is ever written through them.
TEST_F(RefreshRun, StagingEntriesSwappedForLinksLeadNoWriteAnywhereElse) {
    if (UnderWine()) {
        GTEST_SKIP() << "Windows keeps the staging folder from being renamed by holding it open, which binds no Linux "
                        "process beside Wine";
    }
    ASSERT_EQ(Refresh(Words()).exitCode, 0);
    Write("sysop/profile", "the sysop's own profile\n");
    const fs::path sysop = root / "sysop";
    std::atomic<bool> running{true};
    std::atomic<int> swaps{0}, reads{0}, wrong{0};
    std::thread attacker([&] {
        int n = 0;
        while (running) {
            std::error_code ec;
            for (fs::directory_iterator it(Gen(), ec), end; !ec && it != end; it.increment(ec)) {
                const fs::path entry = it->path();
                const std::string name = entry.filename().string();
                if (name.size() < 4 || name.substr(name.size() - 4) != ".$$$") continue;
                fs::file_status status = fs::symlink_status(entry, ec);
                if (ec || fs::is_symlink(status)) continue;
                if (fs::is_directory(status)) {
                    if (std::rename(entry.c_str(), (Gen() / ("stolen" + std::to_string(n++))).c_str()) != 0) continue;
                    if (symlink(sysop.c_str(), entry.c_str()) == 0) ++swaps;
                } else if (unlink(entry.c_str()) == 0 && symlink((sysop / "profile").c_str(), entry.c_str()) == 0) {
                    ++swaps;
                }
            }
        }
    });
    std::thread reader(ReadWhileRunning, Gen() / "NEWFILES.BBS", Expected(), std::ref(running), std::ref(reads),
                       std::ref(wrong));
    int failed = 0;
    std::string firstFailed;
    for (int round = 0; round < 500 && swaps < 200; ++round) {
        RefreshRound(failed, firstFailed);
        // What the attacker left: its links and the folders it moved, emptied by the refreshes.
        std::error_code ec;
        for (fs::directory_iterator it(Gen(), ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.rfind("stolen", 0) == 0 || fs::is_symlink(it->symlink_status(ec))) fs::remove(it->path(), ec);
        }
    }
    running = false;
    attacker.join();
    reader.join();
    EXPECT_EQ(failed, 0) << "refreshes that did not end with 0; the first: " << firstFailed;
    EXPECT_GE(swaps.load(), 200);
    EXPECT_EQ(ReadAll(sysop / "profile"), "the sysop's own profile\n");
    std::set<std::string> inSysop;
    for (const auto& entry : fs::directory_iterator(sysop)) inSysop.insert(entry.path().filename().string());
    EXPECT_EQ(inSysop, std::set<std::string>{"profile"});
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(wrong.load(), 0) << "of " << reads.load() << " reads";
    EXPECT_EQ(ReadAll(Gen() / "NEWFILES.BBS"), Expected());
}

// A cleaner that removes the lock file as often as it can while refreshes of one bulletin run:
// the shown bulletin is whole at every read.
TEST_F(RefreshRun, TheLockFileRemovedDuringRefreshesNeverShowsAPartBulletin) {
    // Windows lets nobody remove a lock file while a refresh holds it (StagingWin32 shows
    // that); only a Linux process beside Wine can, and then two replacements meet.
    if (UnderWine()) GTEST_SKIP() << "a held lock file cannot be removed on Windows";
    ASSERT_EQ(Refresh(Words()).exitCode, 0);
    std::atomic<bool> running{true};
    std::atomic<int> removals{0}, reads{0}, wrong{0};
    std::thread cleaner([&] {
        while (running) {
            if (unlink((Gen() / "NEWFILES.BBS.lck").c_str()) == 0) ++removals;
        }
    });
    std::thread reader(ReadWhileRunning, Gen() / "NEWFILES.BBS", Expected(), std::ref(running), std::ref(reads),
                       std::ref(wrong));
    int failed = 0;
    std::string firstFailed;
    for (int round = 0; round < 50; ++round) {
        RefreshRound(failed, firstFailed);
    }
    running = false;
    cleaner.join();
    reader.join();
    EXPECT_EQ(failed, 0) << "refreshes that did not end with 0; the first: " << firstFailed;
    EXPECT_GT(removals.load(), 0);
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(wrong.load(), 0) << "of " << reads.load() << " reads";
    std::set<std::string> left = GenFiles();
    left.erase("NEWFILES.BBS.lck");  // the cleaner may have had the last word
    EXPECT_EQ(left, std::set<std::string>{"NEWFILES.BBS"});
}

TEST_F(RefreshRun, AShownBulletinThatIsALinkStaysALinkAndTheFileItPointsToIsReplaced) {
    if (UnderWine()) GTEST_SKIP() << "a Windows host's bulletin is no POSIX link";
    Write("c/BBS/REAL/NEWFILES.BBS", "yesterday's bulletin\r\n");
    fs::create_symlink("../REAL/NEWFILES.BBS", Gen() / "NEWFILES.BBS");
    RunResult r = Refresh(Words());
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(fs::is_symlink(Gen() / "NEWFILES.BBS"));
    EXPECT_EQ(fs::read_symlink(Gen() / "NEWFILES.BBS"), "../REAL/NEWFILES.BBS");
    EXPECT_EQ(ReadAll(C() / "BBS" / "REAL" / "NEWFILES.BBS"), Expected());
}

// A link at the shown name that another user who may write the folder made, to a file of
// this user's outside it, is not followed: the refresh ends with 5, link and file as they were.
// A chain is judged link by link: a trusted link to such a link is refused all the same.
TEST_F(RefreshRun, ALinkAnotherUserMadeAtTheShownNameIsNotFollowed) {
    if (UnderWine()) GTEST_SKIP() << "a Windows host's bulletin is no POSIX link";
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
    Write("sysop/secret", "the sysop's own file\n");
    const fs::path secret = root / "sysop" / "secret";
    struct Case {
        const char* what;
        fs::path planted;  // the link nobody owns, to the sysop's file
    };
    const Case cases[] = {{"at the shown name", Gen() / "NEWFILES.BBS"}, {"behind a link of root's", Gen() / "OTHER"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(Gen() / "NEWFILES.BBS");
        if (c.planted != Gen() / "NEWFILES.BBS") fs::create_symlink("OTHER", Gen() / "NEWFILES.BBS");
        fs::create_symlink(secret, c.planted);
        ASSERT_EQ(lchown(c.planted.c_str(), 65534, 65534), 0);
        RunResult r = Refresh(Words());
        EXPECT_EQ(r.exitCode, 5) << r.out;
        EXPECT_EQ(LastLine(r.out), "* " + Named("NEWFILES.BBS") +
                                       " may not be written by this user (error 5: the link " + HostPath(c.planted) +
                                       " is user 65534's, not root's, this user's or its folder owner's: it is not "
                                       "followed): it is left as it is");
        EXPECT_EQ(ReadAll(secret), "the sysop's own file\n");
        EXPECT_EQ(fs::read_symlink(c.planted), secret);
        fs::remove(c.planted);
    }
    // Made by the folder's owner, the same link is followed.
    fs::remove(Gen() / "NEWFILES.BBS");
    fs::create_symlink(secret, Gen() / "NEWFILES.BBS");
    ASSERT_EQ(lchown((Gen() / "NEWFILES.BBS").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(Gen().c_str(), 65534, 65534), 0);
    RunResult r = Refresh(Words());
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(ReadAll(secret), Expected());
}

TEST_F(RefreshRun, TheNewBulletinKeepsTheShownOnesPermissionBits) {
    if (UnderWine()) GTEST_SKIP() << "Windows gives files no POSIX permission bits";
    // The set-user-ID, set-group-ID and sticky bits stay behind: whoever may write the folder
    // could otherwise plant them, and the new file would run as the refresh's user.
    const std::pair<mode_t, mode_t> modes[] = {{0604, 0604}, {0640, 0640}, {0600, 0600}, {06777, 0777}, {01644, 0644}};
    for (const auto& [shown, mode] : modes) {
        Write("c/BBS/GEN/NEWFILES.BBS", "old\r\n");
        ASSERT_EQ(chmod((Gen() / "NEWFILES.BBS").c_str(), shown), 0);
        struct stat before;
        ASSERT_EQ(stat((Gen() / "NEWFILES.BBS").c_str(), &before), 0);
        RunResult r = Refresh(Words());
        EXPECT_EQ(r.exitCode, 0) << r.out;
        struct stat after;
        ASSERT_EQ(stat((Gen() / "NEWFILES.BBS").c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, mode) << std::oct << shown;
        EXPECT_NE(after.st_ino, before.st_ino) << "written in place, not replaced";
        EXPECT_EQ(ReadAll(Gen() / "NEWFILES.BBS"), Expected());
    }
}

TEST_F(RefreshRun, AFifoAtTheShownNameStaysAndTheRunEndsAtOnce) {
    ASSERT_EQ(mkfifo((Gen() / "NEWFILES.BBS").c_str(), 0644), 0);
    RunResult r = RunOther(RefreshProgramFile(), Words(), env, root, 20);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_EQ(Masked(LastLine(r.out)), "* " + Named("NEWFILES.BBS") + " cannot be replaced (error 5: " +
                                           (UnderWine() ? "Access denied." : "it is no ordinary file") +
                                           "): it is left as it was, and the new bulletin is removed");
    EXPECT_TRUE(fs::is_fifo(Gen() / "NEWFILES.BBS"));
    EXPECT_EQ(GenFiles(), kShownAndLock);
}

TEST_F(RefreshRun, AnUploadThatCameDuringARunIsListedByASecondRun) {
    if (UnderWine()) GTEST_SKIP() << "the glimlist stand-in is a shell script";
    // A copy of glimlist-refresh whose glimlist beside it is a stand-in: the real one, then an
    // upload as the host appends it, once, after the real one has read the log.
    const fs::path bin = root / "bin";
    fs::create_directories(bin);
    fs::copy_file(RefreshProgramFile(), bin / "glimlist-refresh");
    const std::string log = (C() / "BBS" / "LOGS" / "UPLOAD.DAT").string();
    Write("late.dat", UploadLogBytes({{"C:\\FILES\\LATE.ZIP", Today()}}));
    Write("bin/glimlist", "#!/bin/sh\n\"" + ProgramFile() + "\" \"$@\"; code=$?\n" + "[ -e '" +
                              (root / "uploaded").string() + "' ] || { touch '" + (root / "uploaded").string() +
                              "'; cat '" + (root / "late.dat").string() + "' >>'" + log + "'; }\nexit $code\n");
    fs::permissions(bin / "glimlist", fs::perms::owner_all);
    RunResult r = RunOther((bin / "glimlist-refresh").string(), Words(), env, root);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(Runs(r.out), 2) << r.out;
    EXPECT_EQ(ReadAll(Gen() / "NEWFILES.BBS"),
              "HEADER\r\n" + std::string(30, ' ') + "@X05GAME.ZIP @X05LATE.ZIP \r\n\r\n" + ZeroStatsTail());
}

TEST_F(RefreshRun, OnlyACompleteBulletinThatThisRunWroteIsPutInPlace) {
    if (UnderWine()) GTEST_SKIP() << "the glimlist stand-ins are shell scripts";
    // Copies of glimlist-refresh, each with a stand-in for glimlist beside it that leaves the
    // staging bulletin, the second word it is given, in one way or another.
    const std::string complete = "printf 'NEW\\r\\n\\001\\r\\n' >\"$2\"";
    Write("notes.txt", "the sysop's own notes\n");
    const std::string notes = (root / "notes.txt").string();
    struct Case {
        const char* what;
        std::string script;
        int exitCode;
        std::string report;
    };
    const Case cases[] = {
        {"cut short", "printf 'NEW\\r\\n' >\"$2\"; exit 0", 1,
         "* glimlist ended with 0 but its bulletin lacks the closing line: " + Named("NEWFILES.BBS") +
             " is left as it was, and the cut bulletin is removed"},
        {"nothing written", "exit 0", 0, "* glimlist made no bulletin: " + Named("NEWFILES.BBS") + " is left as it is"},
        {"failed after a whole bulletin", complete + "; exit 7", 7,
         "* glimlist ended with 7: " + Named("NEWFILES.BBS") +
             " is left as it was, and what glimlist wrote is removed"},
        {"staging made a link", complete + "; rm \"$2\"; ln -s '" + notes + "' \"$2\"; exit 0", 1,
         "* The new bulletin is no longer the file glimlist made for this refresh: " + Named("NEWFILES.BBS") +
             " is left as it was"},
    };
    for (const Case& c : cases) {
        Write("c/BBS/GEN/NEWFILES.BBS", "yesterday\r\n");
        const fs::path bin = root / "bin";
        fs::remove_all(bin);
        fs::create_directories(bin);
        fs::copy_file(RefreshProgramFile(), bin / "glimlist-refresh");
        Write("bin/glimlist", "#!/bin/sh\n" + c.script + "\n");
        fs::permissions(bin / "glimlist", fs::perms::owner_all);
        RunResult r = RunOther((bin / "glimlist-refresh").string(), Words(), env, root);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << ": " << r.out;
        EXPECT_EQ(Masked(LastLine(r.out)), c.report) << c.what;
        EXPECT_EQ(ReadAll(Gen() / "NEWFILES.BBS"), "yesterday\r\n") << c.what;
        EXPECT_EQ(ReadAll(root / "notes.txt"), "the sysop's own notes\n") << c.what;
        EXPECT_EQ(GenFiles(), kShownAndLock) << c.what;
    }
}

TEST_F(RefreshRun, AShownBulletinNoOneMayWriteIsLeftAsItIsWith5) {
    // 0444 is the read-only attribute under Wine; glimlist alone refuses such a bulletin with 5.
    Write("c/BBS/GEN/NEWFILES.BBS", "frozen by the sysop\r\n");
    fs::permissions(Gen() / "NEWFILES.BBS", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    RunResult r = Refresh(Words());
    EXPECT_EQ(r.exitCode, 5) << r.out;
    EXPECT_EQ(LastLine(r.out), "* " + Named("NEWFILES.BBS") +
                                   " may not be written by this user (error 5: it is read-only for every user): it is "
                                   "left as it is");
    EXPECT_EQ(r.out.find(kBanner), std::string::npos) << "glimlist ran: " << r.out;
    EXPECT_EQ(ReadAll(Gen() / "NEWFILES.BBS"), "frozen by the sysop\r\n");
    EXPECT_EQ(fs::status(Gen() / "NEWFILES.BBS").permissions(),
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(GenFiles(), kShownAndLock);
    fs::permissions(Gen() / "NEWFILES.BBS", fs::perms::owner_write, std::filesystem::perm_options::add);
}

TEST_F(RefreshRun, ALockFileThatMayOnlyBeReadStillServes) {
    // Read-only for every user (under Wine the read-only attribute); as root, also the case of
    // the issue: root's lock file, 0644, and the refresh run as the user nobody.
    const fs::perms r = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    struct Case {
        const char* what;
        fs::perms mode;
        bool asNobody;
    };
    std::vector<Case> cases = {{"read-only", r, false}};
    if (CanRunAsNobody()) {
        cases.push_back({"root's, 0644, for nobody", r | fs::perms::owner_write, true});
    }
    for (const Case& c : cases) {
        fs::remove(Gen() / "NEWFILES.BBS");
        fs::remove(Gen() / "NEWFILES.BBS.lck");
        Write("c/BBS/GEN/NEWFILES.BBS.lck", "");
        fs::permissions(Gen() / "NEWFILES.BBS.lck", c.mode);
        RunResult run;
        if (c.asNobody) {
            ASSERT_EQ(GiveToNobody(root, root, Gen() / "NEWFILES.BBS.lck", true), "");
            run = RunAsNobody(RefreshProgramFile(), Words(), env, root);
        } else {
            run = Refresh(Words());
        }
        EXPECT_EQ(run.exitCode, 0) << c.what << ": " << run.out;
        EXPECT_EQ(ReadAll(Gen() / "NEWFILES.BBS"), Expected()) << c.what;
    }
}

// A lock name that leads to no ordinary file (a folder, a FIFO, which an open could wait on
// for ever) gives no lock: nothing runs and the shown bulletin stays.
TEST_F(RefreshRun, ALockNameThatIsNoOrdinaryFileIsRefusedAndNothingRuns) {
    Write("c/BBS/GEN/NEWFILES.BBS", "yesterday\r\n");
    const fs::path lock = Gen() / "NEWFILES.BBS.lck";
    struct Case {
        const char* what;
        void (*make)(const fs::path&);
    };
    const Case cases[] = {
        {"a folder", [](const fs::path& at) { fs::create_directory(at); }},
        {"a FIFO", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0644), 0); }},
    };
    for (const Case& c : cases) {
        fs::remove(lock);
        c.make(lock);
        RunResult r = RunOther(RefreshProgramFile(), Words(), env, root, 20);
        EXPECT_EQ(r.exitCode, 1) << c.what << ": " << r.out;
        // A folder is refused by the open itself, for the system's reason.
        const bool folder = c.what == std::string("a folder");
        const std::string why = !folder ? "it is no ordinary file" : UnderWine() ? "" : std::strerror(EISDIR);
        EXPECT_EQ(LastLine(r.out).rfind("* Cannot lock " + Named("NEWFILES.BBS.lck") + " (error 5: " + why, 0), 0u)
            << c.what << ": " << r.out;
        EXPECT_EQ(r.out.find(kBanner), std::string::npos) << c.what << ": glimlist ran";
        EXPECT_EQ(ReadAll(Gen() / "NEWFILES.BBS"), "yesterday\r\n") << c.what;
        EXPECT_EQ(GenFiles(), kShownAndLock) << c.what;
    }
}

TEST_F(RefreshRun, AReplacementOnAnotherFileSystemNamesTheSystemsReason) {
    if (UnderWine()) GTEST_SKIP() << "a Windows host's bulletin is no POSIX link";
    // /dev/shm is a file system of its own on Linux; where it is the test folder's, no case.
    struct stat here, there;
    if (stat("/dev/shm", &there) != 0 || stat(root.c_str(), &here) != 0 || here.st_dev == there.st_dev) {
        GTEST_SKIP() << "no second file system at /dev/shm";
    }
    const fs::path elsewhere = fs::path("/dev/shm") / root.filename();
    WriteHostFile(elsewhere / "NEWFILES.BBS", "");
    fs::create_symlink(elsewhere / "NEWFILES.BBS", Gen() / "NEWFILES.BBS");
    RunResult r = Refresh(Words());
    fs::remove_all(elsewhere);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_EQ(Masked(LastLine(r.out)), "* " + Named("NEWFILES.BBS") +
                                           " cannot be replaced (error 162: " + std::strerror(EXDEV) +
                                           "): it is left as it was, and the new bulletin is removed");
}

// A stand-in for glimlist beside a copy of glimlist-refresh that says it runs (root/running)
// and then waits, noting the stop signal it is sent in root/signal: a shell script, or under
// Wine glimlist_standin.exe (GLIMLIST_STANDIN), which Ctrl-C ends with 9.
class RefreshStopped : public RefreshRun {
   protected:
    void SetUp() override {
        RefreshRun::SetUp();
        if (IsSkipped()) return;
        std::string script = "#!/bin/sh\n";
        for (const char* name : {"INT", "HUP", "QUIT", "TERM"}) {
            script +=
                std::string("trap 'echo ") + name + " >\"" + (root / "signal").string() + "\"; exit 9' " + name + "\n";
        }
        script += "echo $$ >\"" + (root / "running.new").string() + "\"\nmv \"" + (root / "running.new").string() +
                  "\" \"" + (root / "running").string() + "\"\nwhile :; do sleep 0.05; done\n";
        refresh_ = RefreshBesideStandIn(script);
        if (refresh_.empty()) GTEST_SKIP() << "needs GLIMLIST_STANDIN, the Windows build's glimlist_standin.exe";
    }

    Child StartStandIn() { return StartOther(refresh_.string(), Words(), env, root, root / "refresh.txt"); }

    // The process of the stand-in that runs now: the id it wrote, or under Wine the process
    // whose command line begins with its Windows name (Wine's ids are its own).
    pid_t StandIn() const {
        if (!UnderWine()) return static_cast<pid_t>(std::stol(ReadAll(root / "running")));
        const std::string name = HostPath(root / "bin" / "glimlist.exe");
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string id = entry.path().filename().string();
            if (id.find_first_not_of("0123456789") != std::string::npos) continue;
            if (ReadAll(entry.path() / "cmdline").rfind(name, 0) == 0) return static_cast<pid_t>(std::stol(id));
        }
        return -1;
    }

    fs::path refresh_;
};

// True when the process is gone, or a zombie that whoever inherited it has yet to reap.
bool Gone(pid_t pid) {
    std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
    std::size_t paren = stat.rfind(')');
    return stat.empty() || (paren != std::string::npos && stat.compare(paren + 2, 1, "Z") == 0);
}

TEST_F(RefreshStopped, EachStopSignalEndsItWith128AndTheSignalPassedOnToGlimlist) {
    struct Case {
        int signal;
        const char* name;
    };
    std::vector<Case> cases = {{SIGINT, "INT"}};
    // Wine has only the console's events; a Ctrl-C there does not reach the stand-in, which the
    // refresh ends after its grace.
    if (!UnderWine()) cases.insert(cases.end(), {{SIGHUP, "HUP"}, {SIGQUIT, "QUIT"}, {SIGTERM, "TERM"}});
    for (const Case& c : cases) {
        fs::remove(root / "running");
        fs::remove(root / "signal");
        Write("c/BBS/GEN/NEWFILES.BBS", "yesterday\r\n");
        Child refresh = StartStandIn();
        ASSERT_TRUE(WaitForFile(root / "running", 60)) << c.name;
        kill(refresh.pid, c.signal);
        RunResult r = Wait(refresh, 60);
        EXPECT_EQ(r.exitCode, 128 + c.signal) << c.name << ": " << r.out;
        if (!UnderWine()) {
            EXPECT_EQ(ReadAll(root / "signal"), std::string(c.name) + "\n") << "glimlist was sent another signal";
        }
        const std::string ended = UnderWine() ? "255" : "9";
        EXPECT_EQ(Masked(LastLine(r.out)), "* glimlist ended with " + ended + ": " + Named("NEWFILES.BBS") +
                                               " is left as it was, and what glimlist wrote is removed")
            << c.name;
        EXPECT_EQ(ReadAll(Gen() / "NEWFILES.BBS"), "yesterday\r\n") << c.name;
        EXPECT_EQ(GenFiles(), kShownAndLock) << c.name;
    }
}

// Also in a GEN shared by a group (set-group-ID, 2775), whose new folders take that bit.
TEST_F(RefreshStopped, ARefreshKilledOutrightTakesItsGlimlistAlongAndTheNextRemovesWhatItLeft) {
    for (const fs::perms gen : {fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec,
                                fs::perms::set_gid | fs::perms::owner_all | fs::perms::group_all |
                                    fs::perms::others_read | fs::perms::others_exec}) {
        SCOPED_TRACE(::testing::Message() << "GEN " << std::oct << static_cast<int>(gen));
        fs::permissions(Gen(), gen);
        fs::remove(root / "running");
        Write("c/BBS/GEN/NEWFILES.BBS", "yesterday\r\n");
        Child refresh = StartStandIn();
        ASSERT_TRUE(WaitForFile(root / "running", 60));
        const pid_t glimlist = StandIn();
        ASSERT_GT(glimlist, 0) << "no stand-in found running";
        kill(refresh.pid, SIGKILL);
        Wait(refresh, 60);
        // The death signal is the kernel's, sent as the refresh ends (under Wine the job is ended
        // as the refresh's handles close): the stand-in goes at once.
        const auto start = std::chrono::steady_clock::now();
        while (!Gone(glimlist) && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (!Gone(glimlist)) kill(glimlist, SIGKILL);
        ASSERT_TRUE(Gone(glimlist)) << "glimlist still runs after " << took.count() << " ms";
        // Its staging folder is left; the next refresh, with the real glimlist, removes it.
        std::set<std::string> left = GenFiles();
        for (const std::string& shown : kShownAndLock) EXPECT_EQ(left.erase(shown), 1u) << shown << " is not there";
        EXPECT_EQ(left.size(), 1u) << "other names: " << ::testing::PrintToString(left);
        for (const std::string& name : left)
            EXPECT_TRUE(std::regex_match(name, std::regex(kStagingFolder))) << name << " is no staging folder's name";
        RunResult next = Refresh(Words());
        EXPECT_EQ(next.exitCode, 0) << next.out;
        EXPECT_EQ(ReadAll(Gen() / "NEWFILES.BBS"), Expected());
        EXPECT_EQ(GenFiles(), kShownAndLock) << next.out;
    }
}

// Whoever may write the bulletin's folder renames a folder of the service's there to a
// staging folder's name, with a NEW of its own in it: the refreshes leave it with every file,
// and name it each time.
TEST_F(RefreshRun, AServiceFolderRenamedToAStagingNameSurvivesRefreshesWithEveryFile) {
    const fs::path art = Gen() / "ART00000.$$$";
    Write("c/BBS/GEN/ART00000.$$$/MENU.ANS", "the service's menu\r\n");
    Write("c/BBS/GEN/ART00000.$$$/NEW", "the service's news\r\n");
    const std::string left = "* " + Named("ART00000.$$$") + " is left: it has a staging folder's name, but ";
    const int refreshes = 100;
    for (int i = 0; i < refreshes; ++i) {
        RunResult r = Refresh(Words());
        ASSERT_EQ(r.exitCode, 0) << r.out;
        ASSERT_NE(r.out.find(left), std::string::npos) << "refresh " << i << ": " << r.out;
    }
    EXPECT_EQ(ReadAll(art / "MENU.ANS"), "the service's menu\r\n");
    EXPECT_EQ(ReadAll(art / "NEW"), "the service's news\r\n");
    std::set<std::string> inArt;
    for (const auto& entry : fs::directory_iterator(art)) inArt.insert(entry.path().filename().string());
    EXPECT_EQ(inArt, (std::set<std::string>{"MENU.ANS", "NEW"}));
    std::set<std::string> expected = kShownAndLock;
    expected.insert("ART00000.$$$");
    EXPECT_EQ(GenFiles(), expected);
    EXPECT_EQ(ReadAll(Gen() / "NEWFILES.BBS"), Expected());
}

// A host that writes to the upload log during every run, without end (a stand-in for glimlist
// appends an upload to it, then runs glimlist): a one-shot refresh puts each run's whole
// bulletin in place and ends after its bound, ten runs, with the last one's status.
TEST_F(RefreshRun, AFloodOfUploadsEndsAOneShotRefreshAfterItsBound) {
    const fs::path refresh = RefreshBesideStandIn(
        "#!/bin/sh\ncat \"$GLIMLIST_STANDIN_APPEND\" >>\"$GLIMLIST_STANDIN_TO\" || exit 125\n"
        "exec \"$GLIMLIST_STANDIN_RUN\" \"$@\"\n");
    if (refresh.empty()) GTEST_SKIP() << "needs GLIMLIST_STANDIN, the Windows build's glimlist_standin.exe";
    Write("upload.dat", UploadLogBytes({{"C:\\FILES\\F100000.ZIP", Today()}}));
    env["GLIMLIST_STANDIN_APPEND"] = HostPath(root / "upload.dat");
    env["GLIMLIST_STANDIN_TO"] = HostPath(C() / "BBS" / "LOGS" / "UPLOAD.DAT");
    env["GLIMLIST_STANDIN_RUN"] = HostPath(ProgramFile());
    RunResult r = RunOther(refresh.string(), Words(), env, root);
    // Ten runs, or fewer on a machine so slow that a minute passed first.
    const int runs = Runs(r.out);
    std::smatch bound;
    const std::string last = LastLine(r.out);
    ASSERT_TRUE(std::regex_match(last, bound,
                                 std::regex(R"(\* The upload log kept changing for (\d+) runs in (\d+) seconds: .*)")))
        << r.out;
    EXPECT_EQ(std::stoi(bound[1]), runs) << r.out;
    EXPECT_TRUE(runs == 10 || (runs > 0 && runs < 10 && std::stoi(bound[2]) >= 60)) << r.out;
    auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    // Each run put its bulletin in place (the first made it) and, but for the last, was followed
    // by another.
    EXPECT_EQ(count(r.out, "* " + Named("NEWFILES.BBS") + " is made: the first bulletin of that name"), 1) << r.out;
    EXPECT_EQ(count(r.out, "* " + Named("NEWFILES.BBS") + " is replaced by the new bulletin"), runs - 1) << r.out;
    EXPECT_EQ(count(r.out, "* The upload log changed during the run: once more"), runs - 1) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // The last bulletin lists every upload that its run found: each run's and the first.
    const std::string shown = ReadAll(Gen() / "NEWFILES.BBS");
    EXPECT_EQ(count(shown, "F100000.ZIP "), runs) << shown;
    EXPECT_EQ(count(shown, "GAME.ZIP "), 1) << shown;
    EXPECT_EQ(shown.substr(shown.size() - ZeroStatsTail().size()), ZeroStatsTail());
    EXPECT_EQ(GenFiles(), kShownAndLock);
}

TEST_F(RefreshRun, CommandLinesAndNamesItCannotStageAreRefusedBeforeAnythingRuns) {
    const std::string syntax = "* Syntax: glimlist-refresh [--watch] <Node> <Outfile> <Headerfile>";
    const std::string longName = "C:\\BBS\\GEN\\" + std::string(65, 'N');      // 76 characters
    const std::string longFolder = "C:\\BBS\\" + std::string(56, 'F') + "\\";  // 64 characters
    auto named = [](const std::string& shown, const std::string& as) {
        return "* the bulletin " + shown + " " + as + ": name it otherwise";
    };
    const std::string lock = "is named as another bulletin's lock file (.lck)";
    const std::string staging = "ends in the staging suffix $$$ itself";
    struct Case {
        std::vector<std::string> args;
        std::string report;
    };
    std::vector<Case> cases = {
        {{}, syntax},
        {{"1", "C:\\BBS\\GEN\\NEWFILES.BBS"}, syntax},
        {{"--watch", "1", "C:\\BBS\\GEN\\NEWFILES.BBS"}, syntax},
        {{"1", "C:\\BBS\\GEN\\NEWFILES.BBS", "HEADER.TXT", "4"}, syntax},
        {{"1", "C:\\BBS\\GEN\\NEWFILES.$$$", "HEADER.TXT"}, named("C:\\BBS\\GEN\\NEWFILES.$$$", staging)},
        // Windows drops a name's trailing dots and blanks: these are the staging suffix too.
        {{"1", "GEN\\NEWS.$$$.", "HEADER.TXT"}, named("GEN\\NEWS.$$$.", staging)},

        // A bulletin's lock file, in any case, is no bulletin of its own.
        {{"1", "GEN\\NEWS.lck", "HEADER.TXT"}, named("GEN\\NEWS.lck", lock)},
        {{"1", "GEN\\news.LCK", "HEADER.TXT"}, named("GEN\\news.LCK", lock)},
        {{"1", "GEN\\NEWS.Lck..", "HEADER.TXT"}, named("GEN\\NEWS.Lck..", lock)},
        {{"1", "C:\\BBS\\X1Y2Z3W4.$$$\\NEWS", "HEADER.TXT"},
         named("C:\\BBS\\X1Y2Z3W4.$$$\\NEWS", "lies in a folder named as a staging folder ($$$)")},
        {{"1", longName, "HEADER.TXT"},
         "* the lock name " + longName + ".lck is longer than the 79 characters of a DOS name"},
    };
    // Only where glimlist is given the staging bulletin by a name through its folder (Windows)
    // must that name fit a DOS name; elsewhere the name leads through the folder held open.
    const std::string tooLong =
        "* the folder " + longFolder +
        " is longer than 63 characters: a staging name in it would pass the 79 characters of a DOS name";
    if (UnderWine()) {
        cases.push_back({{"1", longFolder + "NEWS", "HEADER.TXT"}, tooLong});
    } else {
        RunResult r = Refresh({"1", longFolder + "NEWS", "HEADER.TXT"});
        EXPECT_NE(r.exitCode, 2) << r.out;
        EXPECT_EQ(r.out.find(tooLong), std::string::npos) << r.out;
    }
    // A trailing blank reaches glimlist-refresh.exe only as a separator of its command line.
    if (!UnderWine()) cases.push_back({{"1", "GEN\\NEWS.$$$ . ", "HEADER.TXT"}, named("GEN\\NEWS.$$$ . ", staging)});
    for (const Case& c : cases) {
        RunResult r = Refresh(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.report;
        EXPECT_EQ(LastLine(r.out), c.report);
        EXPECT_EQ(r.out.find(kBanner), std::string::npos) << "glimlist ran: " << r.out;
    }
    EXPECT_EQ(GenFiles(), std::set<std::string>{});
}

// ---- --watch ------------------------------------------------------------------------------

class RefreshWatch : public RefreshRun {
   protected:
    // Stops the watch as Ctrl-C does and gives its report.
    RunResult Stop(const Child& watch) {
        kill(watch.pid, SIGINT);
        return Wait(watch, 60);
    }
};

// Each of the watch's own lines begins with the local time where it goes to a file, and not
// where it goes to the journal, which times lines itself (JOURNAL_STREAM names its stream).
TEST_F(RefreshWatch, ItsLinesCarryTheTimeUnlessTheyGoToTheJournal) {
    for (bool journal : {false, true}) {
        SCOPED_TRACE(journal ? "to the journal" : "to a file");
        WriteHostFile(root / "watch.txt", "");
        struct stat st;
        ASSERT_EQ(stat((root / "watch.txt").c_str(), &st), 0);
        env.erase("JOURNAL_STREAM");
        if (journal) env["JOURNAL_STREAM"] = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
        if (journal && UnderWine()) continue;  // Windows has no journal: always timed
        Child watch = StartRefresh({"--watch", "1", "C:\\BBS\\GEN\\NEWFILES.BBS", "HEADER.TXT"}, "watch.txt");
        ASSERT_TRUE(WaitForText(root / "watch.txt", "* Watching ", std::chrono::seconds(60)));
        RunResult r = Stop(watch);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        int lines = 0;
        for (std::size_t at = 0; at < r.out.size();) {
            const std::size_t end = std::min(r.out.find('\n', at), r.out.size());
            const std::string line = r.out.substr(at, end - at);
            at = end + 1;
            const std::string own = std::regex_replace(line, kLineTime, "");
            if (!own.starts_with("* ") || own.starts_with("* Creating glimmerlog")) continue;  // glimlist's console
            ++lines;
            EXPECT_EQ(std::regex_search(line, kLineTime), !journal) << line;
        }
        EXPECT_GE(lines, 3) << r.out;
    }
}

TEST_F(RefreshWatch, AnAppendedUploadIsListedWithinFiveSeconds) {
    Child watch = StartRefresh({"--watch", "1", "C:\\BBS\\GEN\\NEWFILES.BBS", "HEADER.TXT"}, "watch.txt");
    ASSERT_TRUE(WaitForText(Gen() / "NEWFILES.BBS", "GAME.ZIP", std::chrono::seconds(60)));
    for (const char* name : {"FIRST.ZIP", "SECOND.ZIP"}) {
        AppendHostFile(C() / "BBS" / "LOGS" / "UPLOAD.DAT",
                       UploadLogBytes({{std::string("C:\\FILES\\") + name, Today()}}));
        EXPECT_TRUE(WaitForText(Gen() / "NEWFILES.BBS", name, std::chrono::seconds(5)))
            << name << " is not listed within 5 s: " << ReadAll(Gen() / "NEWFILES.BBS");
    }
    RunResult r = Stop(watch);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(LastLine(r.out), "* Stopped watching node 1");
    EXPECT_EQ(GenFiles(), kShownAndLock);
}

TEST_F(RefreshWatch, FollowsTheLogsFolderRemovedMovedOrReplaced) {
    // What a host, a sysop or a restore does to the folder of the upload log while the watch
    // runs: each leaves a folder of that name holding the log, then an upload comes.
    struct Case {
        const char* what;
        void (*change)(const fs::path& bbs, const fs::path& logs);
        bool windows;  // Windows tells of a folder's entries, not of its own renaming
    };
    const Case cases[] = {
        {"removed and made anew",
         [](const fs::path&, const fs::path& logs) {
             const std::string log = ReadAll(logs / "UPLOAD.DAT");
             fs::remove_all(logs);
             fs::create_directory(logs);
             WriteHostFile(logs / "UPLOAD.DAT", log);
         },
         true},
        {"moved away and a new one made",
         [](const fs::path& bbs, const fs::path& logs) {
             fs::rename(logs, bbs / "OLDLOGS");
             fs::create_directory(logs);
             fs::copy_file(bbs / "OLDLOGS" / "UPLOAD.DAT", logs / "UPLOAD.DAT");
         },
         true},
        {"replaced by another moved over it",
         [](const fs::path& bbs, const fs::path& logs) {
             fs::create_directory(bbs / "NEWLOGS");
             fs::copy_file(logs / "UPLOAD.DAT", bbs / "NEWLOGS" / "UPLOAD.DAT");
             fs::remove_all(logs);
             fs::rename(bbs / "NEWLOGS", logs);
         },
         true},
        {"made anew with the folder above it, in another case",
         [](const fs::path& bbs, const fs::path&) {
             fs::rename(bbs, bbs.parent_path() / "OLDBBS");
             fs::create_directories(bbs / "logs");
             for (const auto& entry : fs::directory_iterator(bbs.parent_path() / "OLDBBS")) {
                 if (entry.path().filename() != "LOGS") fs::rename(entry.path(), bbs / entry.path().filename());
             }
             fs::copy_file(bbs.parent_path() / "OLDBBS" / "LOGS" / "UPLOAD.DAT", bbs / "logs" / "UPLOAD.DAT");
         },
         false},
    };
    for (const Case& c : cases) {
        if (UnderWine() && !c.windows) continue;
        SCOPED_TRACE(c.what);
        fs::remove_all(root / "c");
        WriteHost({{"C:\\FILES\\GAME.ZIP", Today()}});
        WriteConfig("2");
        WriteStats({}, "2");
        fs::create_directories(Gen());
        Child watch = StartRefresh({"--watch", "1", "C:\\BBS\\GEN\\NEWFILES.BBS", "HEADER.TXT"}, "watch.txt");
        ASSERT_TRUE(WaitForText(Gen() / "NEWFILES.BBS", "GAME.ZIP", std::chrono::seconds(60)));
        const fs::path bbs = C() / "BBS", logs = bbs / "LOGS";
        c.change(bbs, logs);
        const fs::path log = fs::exists(logs) ? logs / "UPLOAD.DAT" : bbs / "logs" / "UPLOAD.DAT";
        AppendHostFile(log, UploadLogBytes({{"C:\\FILES\\AFTER.ZIP", Today()}}));
        EXPECT_TRUE(WaitForText(Gen() / "NEWFILES.BBS", "AFTER.ZIP", std::chrono::seconds(5)))
            << "an upload after the log's folder was " << c.what
            << " is not listed within 5 s: " << ReadAll(root / "watch.txt");
        // A later upload too: the new folder is the one watched.
        AppendHostFile(log, UploadLogBytes({{"C:\\FILES\\LATER.ZIP", Today()}}));
        EXPECT_TRUE(WaitForText(Gen() / "NEWFILES.BBS", "LATER.ZIP", std::chrono::seconds(5)))
            << "a second upload is not listed within 5 s: " << ReadAll(root / "watch.txt");
        RunResult r = Stop(watch);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_NE(r.out.find("* Watching "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(" again"), std::string::npos) << "no word of the watch set up again: " << r.out;
        EXPECT_EQ(r.out.find("looked at every second"), std::string::npos) << r.out;
    }
}

// More changes in the log's folder during a run than inotify queues (a stand-in for glimlist
// makes and removes that many files before its first run): the watch says that the queue
// overflowed, not that the folder was made anew, and an upload after it is still listed.
TEST_F(RefreshWatch, AnOverflowOfTheSystemsQueueIsNamedAndTheWatchGoesOn) {
    if (UnderWine()) GTEST_SKIP() << "the glimlist stand-in is a shell script; Windows has no such queue";
    const long queued = std::stol("0" + ReadAll("/proc/sys/fs/inotify/max_queued_events"));
    if (queued <= 0 || queued > 1000000) GTEST_SKIP() << "inotify's queue is " << queued << " events here";
    const fs::path bin = root / "bin", logs = C() / "BBS" / "LOGS";
    fs::create_directories(bin);
    fs::copy_file(RefreshProgramFile(), bin / "glimlist-refresh");
    // Each file made and removed is two events.
    const std::string flooded = (root / "flooded").string();
    Write("bin/glimlist", "#!/bin/sh\nif [ ! -e '" + flooded + "' ]; then : >'" + flooded + "'; i=0; while [ $i -lt " +
                              std::to_string(queued / 2 + 100) + " ]; do : >'" + logs.string() +
                              "'/x$i; i=$((i+1)); done; rm -f '" + logs.string() + "'/x*; fi\nexec \"" + ProgramFile() +
                              "\" \"$@\"\n");
    fs::permissions(bin / "glimlist", fs::perms::owner_all);
    Child watch =
        StartOther((bin / "glimlist-refresh").string(), {"--watch", "1", "C:\\BBS\\GEN\\NEWFILES.BBS", "HEADER.TXT"},
                   env, root, root / "watch.txt");
    const std::string overflowed = "* Watching " + HostPath(logs) +
                                   " again: the system's queue of its changes overflowed and lost some, so the "
                                   "upload log is looked at anew";
    EXPECT_TRUE(WaitForText(root / "watch.txt", overflowed, std::chrono::seconds(60))) << ReadAll(root / "watch.txt");
    AppendHostFile(logs / "UPLOAD.DAT", UploadLogBytes({{"C:\\FILES\\AFTER.ZIP", Today()}}));
    EXPECT_TRUE(WaitForText(Gen() / "NEWFILES.BBS", "AFTER.ZIP", std::chrono::seconds(60)))
        << ReadAll(root / "watch.txt");
    RunResult r = Stop(watch);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.find("made anew, moved or replaced"), std::string::npos) << r.out;
}

TEST_F(RefreshWatch, WatchesTheFolderAboveWhileTheLogsFolderIsMissing) {
    fs::remove_all(C() / "BBS" / "LOGS");
    Child watch = StartRefresh({"--watch", "1", "C:\\BBS\\GEN\\NEWFILES.BBS", "HEADER.TXT"}, "watch.txt");
    // Its first run made nothing: no log.
    ASSERT_TRUE(WaitForText(root / "watch.txt", "glimlist made no bulletin", std::chrono::seconds(60)))
        << ReadAll(root / "watch.txt");
    EXPECT_NE(ReadAll(root / "watch.txt").find("* " + HostPath(C() / "BBS" / "LOGS") + ", the folder of "),
              std::string::npos)
        << ReadAll(root / "watch.txt");
    fs::create_directories(C() / "BBS" / "LOGS");
    WriteLog({{"C:\\FILES\\GAME.ZIP", Today()}});
    EXPECT_TRUE(WaitForText(Gen() / "NEWFILES.BBS", "GAME.ZIP", std::chrono::seconds(5)))
        << ReadAll(root / "watch.txt");
    RunResult r = Stop(watch);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("* Watching " + HostPath(C() / "BBS" / "LOGS") + " again"), std::string::npos) << r.out;
}

// A log folder the service's user may pass through but not read (root's own, 0711) cannot be
// watched: the watch says so, and the log is looked at every second instead, so that each
// upload is still listed.
TEST_F(RefreshWatch, AFolderThatCannotBeWatchedIsLookedAtEverySecond) {
    if (!CanRunAsNobody()) GTEST_SKIP() << "needs root and setpriv to be nobody";
    const fs::path logs = C() / "BBS" / "LOGS";
    // A folder nobody may list: the log must be spelled as the node's record names it.
    fs::rename(logs / "UPLOAD.DAT", logs / "Upload.dat");
    ASSERT_EQ(GiveToNobody(root, root, logs), "");
    fs::permissions(logs, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    Child watch = StartAsNobody(RefreshProgramFile(), {"--watch", "1", "C:\\BBS\\GEN\\NEWFILES.BBS", "HEADER.TXT"}, env,
                                root, root / "watch.txt");
    ASSERT_TRUE(WaitForText(Gen() / "NEWFILES.BBS", "GAME.ZIP", std::chrono::seconds(60)))
        << ReadAll(root / "watch.txt");
    for (const char* name : {"FIRST.ZIP", "SECOND.ZIP"}) {
        AppendHostFile(logs / "Upload.dat", UploadLogBytes({{std::string("C:\\FILES\\") + name, Today()}}));
        EXPECT_TRUE(WaitForText(Gen() / "NEWFILES.BBS", name, std::chrono::seconds(5)))
            << name << " is not listed within 5 s: " << ReadAll(root / "watch.txt");
    }
    RunResult r = Stop(watch);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("* Cannot watch the folder of " + HostPath(logs / "Upload.dat") +
                         " (error 5: " + std::strerror(EACCES) + "): it is looked at every second instead"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(LastLine(r.out), "* Stopped watching node 1");
    EXPECT_EQ(GenFiles(), kShownAndLock);
}

TEST_F(RefreshWatch, CtrlCSigtermAndSighupEndItCleanly) {
    std::vector<int> stops{SIGINT};
    if (!UnderWine()) stops.insert(stops.end(), {SIGTERM, SIGHUP});  // Wine has only the console's events
    ASSERT_EQ(Refresh(Words()).exitCode, 0);  // so that each watch's first run replaces the bulletin
    for (int stop : stops) {
        Child watch = StartRefresh({"--watch", "1", "C:\\BBS\\GEN\\NEWFILES.BBS", "HEADER.TXT"}, "watch.txt");
        ASSERT_TRUE(WaitForText(root / "watch.txt", "is replaced by the new bulletin", std::chrono::seconds(60)));
        kill(watch.pid, stop);
        RunResult r = Wait(watch, 60);
        EXPECT_EQ(r.signal, 0) << "signal " << stop;
        EXPECT_EQ(r.exitCode, 0) << "signal " << stop << ": " << r.out;
        EXPECT_EQ(LastLine(r.out), "* Stopped watching node 1") << "signal " << stop;
        EXPECT_EQ(ReadAll(Gen() / "NEWFILES.BBS"), Expected()) << "signal " << stop;
        EXPECT_EQ(GenFiles(), kShownAndLock) << "signal " << stop;
    }
}

TEST_F(RefreshWatch, AThousandAppendsAreAllListedFromAFewRuns) {
    Child watch = StartRefresh({"--watch", "1", "C:\\BBS\\GEN\\NEWFILES.BBS", "HEADER.TXT"}, "watch.txt");
    ASSERT_TRUE(WaitForText(Gen() / "NEWFILES.BBS", "GAME.ZIP", std::chrono::seconds(60)));
    auto name = [](int i) { return "U" + std::to_string(10000 + i) + ".ZIP"; };
    for (int i = 0; i < 1000; ++i) {
        AppendHostFile(C() / "BBS" / "LOGS" / "UPLOAD.DAT", UploadLogBytes({{"C:\\FILES\\" + name(i), Today()}}));
    }
    EXPECT_TRUE(WaitForText(Gen() / "NEWFILES.BBS", name(999), std::chrono::seconds(60)));
    RunResult r = Stop(watch);
    const std::string shown = ReadAll(Gen() / "NEWFILES.BBS");
    for (int i = 0; i < 1000; ++i) ASSERT_NE(shown.find(name(i) + " "), std::string::npos) << name(i) << " missing";
    EXPECT_EQ(shown.substr(shown.size() - ZeroStatsTail().size()), ZeroStatsTail());
    // One run when it starts, then a run for each burst: far fewer than the appends.
    EXPECT_LE(Runs(r.out), 20) << r.out;
}

TEST_F(RefreshWatch, TheNewDaysBulletinIsMadeWhenTheDateChanges) {
    // Wine times a program's waits by its wineserver's clock, which a preloaded fake clock
    // does not reliably reach: the watch's wait for midnight would end by the real one.
    if (UnderWine()) GTEST_SKIP() << "Wine times waits by its wineserver's clock, out of libfaketime's reach";
    if (ForeignProgram() || StaticProgram()) GTEST_SKIP() << "this machine's libfaketime cannot preload into it";
    const std::string faketime = FakeTimeLibrary();
    if (faketime.empty()) GTEST_SKIP() << "libfaketime.so.1 not found: install the Debian package faketime";
    // A clock some seconds before a midnight, for the watch and the glimlist runs it starts alike.
    const long long before = 10;
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto midnight = floor<days>(now) + days(1);
    const long long offset = duration_cast<seconds>(midnight - now).count() - before;
    const year_month_day next{floor<days>(midnight)};
    auto two = [](unsigned n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
    const std::string nextStamp = two(static_cast<unsigned>(next.month())) + "-" +
                                  two(static_cast<unsigned>(next.day())) + "-" +
                                  two(static_cast<unsigned>(static_cast<int>(next.year()) % 100));
    const year_month_day today{floor<days>(now + seconds(offset))};
    const std::string todayStamp = two(static_cast<unsigned>(today.month())) + "-" +
                                   two(static_cast<unsigned>(today.day())) + "-" +
                                   two(static_cast<unsigned>(static_cast<int>(today.year()) % 100));
    WriteLog({{"C:\\FILES\\OLDDAY.ZIP", todayStamp}, {"C:\\FILES\\NEWDAY.ZIP", nextStamp}});
    env["LD_PRELOAD"] = faketime;
    env["TZ"] = "UTC";
    env["FAKETIME"] = (offset < 0 ? "" : "+") + std::to_string(offset);
    Child watch = StartRefresh({"--watch", "1", "C:\\BBS\\GEN\\NEWFILES.BBS", "HEADER.TXT"}, "watch.txt");
    EXPECT_TRUE(WaitForText(Gen() / "NEWFILES.BBS", "OLDDAY.ZIP", std::chrono::seconds(before)))
        << ReadAll(Gen() / "NEWFILES.BBS");
    EXPECT_TRUE(WaitForText(Gen() / "NEWFILES.BBS", "NEWDAY.ZIP", std::chrono::seconds(30)))
        << ReadAll(Gen() / "NEWFILES.BBS");
    EXPECT_EQ(ReadAll(Gen() / "NEWFILES.BBS").find("OLDDAY.ZIP"), std::string::npos);
    RunResult r = Stop(watch);
    EXPECT_EQ(r.exitCode, 0) << r.out;
}

// A lock held by another process (natively a flock of this test's, which the refresh names;
// under Wine a refresh stopped while its glimlist runs): a one-shot refresh says so once and,
// its bound shortened through GLIMLIST_LOCK_WAIT, gives up with 1; --watch says so, and
// refreshes once the lock is let go.
TEST_F(RefreshStopped, ALockHeldByAnotherIsSaidOnceAndGivenUpAtItsBound) {
    Write("c/BBS/GEN/NEWFILES.BBS", "yesterday\r\n");
    int held = -1;
    Child holder;
    auto hold = [&] {
        if (UnderWine()) {
            fs::remove(root / "running");
            holder = StartStandIn();
            return WaitForFile(root / "running", 60);
        }
        held = open((Gen() / "NEWFILES.BBS.lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        return held >= 0 && flock(held, LOCK_EX) == 0;
    };
    auto letGo = [&] {
        if (UnderWine()) {
            kill(holder.pid, SIGKILL);
            Wait(holder, 60);
        } else {
            close(held);
        }
    };
    const std::string process = "process " + std::to_string(getpid()) + " (";
    const std::string waiting =
        "* Waiting for the lock " + Named("NEWFILES.BBS.lck") + (UnderWine() ? ": another" : ", held by " + process);
    ASSERT_TRUE(hold());
    env["GLIMLIST_LOCK_WAIT"] = "5";
    RunResult once = Refresh(Words());
    EXPECT_EQ(once.exitCode, 1) << once.out;
    EXPECT_NE(once.out.find(waiting), std::string::npos) << once.out;
    EXPECT_NE(once.out.find("given up after 5 seconds"), std::string::npos) << once.out;
    EXPECT_EQ(once.out.find("* Waiting"), once.out.rfind("* Waiting")) << "said more than once: " << once.out;
    EXPECT_EQ(LastLine(once.out).rfind("* Cannot lock " + Named("NEWFILES.BBS.lck") +
                                           " (error 33: it stayed locked for 5 seconds" +
                                           (UnderWine() ? ")" : ", by " + process),
                                       0),
              0u)
        << once.out;
    EXPECT_EQ(once.out.find(kBanner), std::string::npos) << "glimlist ran: " << once.out;
    EXPECT_EQ(ReadAll(Gen() / "NEWFILES.BBS"), "yesterday\r\n");
    // A refresh held up past both marks between two of its tries, as on a loaded machine (its
    // clock six seconds on at each reading), still says why it waited before it gives up.
    if (!UnderWine() && !StaticProgram() && !FakeTimeLibrary().empty()) {
        std::map<std::string, std::string> stalled = env;
        stalled["LD_PRELOAD"] = FakeTimeLibrary();
        stalled["FAKETIME"] = "+0 i6.0";
        RunResult late = RunOther(RefreshProgramFile(), Words(), stalled, root);
        EXPECT_EQ(late.exitCode, 1) << late.out;
        EXPECT_NE(late.out.find(waiting), std::string::npos) << late.out;
        EXPECT_EQ(late.out.find("* Waiting"), late.out.rfind("* Waiting")) << "said more than once: " << late.out;
    }

    env.erase("GLIMLIST_LOCK_WAIT");
    Child watch = StartOther(RefreshProgramFile(), {"--watch", "1", "C:\\BBS\\GEN\\NEWFILES.BBS", "HEADER.TXT"}, env,
                             root, root / "watch.txt");
    EXPECT_TRUE(WaitForText(root / "watch.txt", waiting, std::chrono::seconds(60))) << ReadAll(root / "watch.txt");
    letGo();
    EXPECT_TRUE(WaitForText(Gen() / "NEWFILES.BBS", "GAME.ZIP", std::chrono::seconds(60)))
        << ReadAll(root / "watch.txt");
    kill(watch.pid, SIGINT);
    RunResult r = Wait(watch, 60);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.find("* Waiting"), r.out.rfind("* Waiting")) << "said more than once: " << r.out;
}

}  // namespace
}  // namespace e2e
