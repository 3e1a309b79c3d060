// glimlist-refresh --check: one line a node saying whether its bulletin is whole and fresh,
// how old it is and what it lists, naming what is wrong, with the exit codes of a monitoring
// plugin; the node settings files it reads as the units do; the unit's own start.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <regex>

#include "harness.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

class RefreshCheck : public HostTest {
   protected:
    void SetUp() override {
        HostTest::SetUp();
        if (ForeignProgram() && !UnderWine())
            GTEST_SKIP() << "glimlist-refresh starts glimlist, which the emulator does not follow";
        if (!fs::exists(RefreshProgramFile())) GTEST_SKIP() << "no glimlist-refresh beside the glimlist under test";
        WriteHost(
            {{"C:\\FILES\\GAME.ZIP", Today()}, {"C:\\FILES\\OLD.ZIP", "01-01-80"}, {"C:\\FILES\\TOOL.ZIP", Today()}});
        fs::create_directories(Gen());
    }

    fs::path Gen() const { return C() / "BBS" / "GEN"; }
    fs::path Shown() const { return Gen() / "NEWFILES.BBS"; }
    fs::path Log() const { return C() / "BBS" / "LOGS" / "UPLOAD.DAT"; }
    std::string Named(const fs::path& file) const { return HostPath(file); }
    // The log as the refresh names it: as on disk, or on Windows, which finds any case, as the
    // node's record spells it.
    std::string LogNamed() const {
        return UnderWine() ? HostPath(Log().parent_path() / "Upload.dat") : HostPath(Log());
    }

    std::vector<std::string> Words() const { return {"1", "C:\\BBS\\GEN\\NEWFILES.BBS", "HEADER.TXT"}; }

    RunResult Run(std::vector<std::string> args, const std::map<std::string, std::string>& with) {
        return RunOther(RefreshProgramFile(), args, with, root);
    }
    RunResult Refresh() { return Run(Words(), env); }
    RunResult Check(std::vector<std::string> options = {}) {
        std::vector<std::string> args = {"--check"};
        args.insert(args.end(), options.begin(), options.end());
        for (const std::string& word : Words()) args.push_back(word);
        return Run(args, env);
    }

    // Sets a file's last write to so long ago.
    static void WrittenAgo(const fs::path& file, std::chrono::seconds ago) {
        fs::last_write_time(file, fs::file_time_type::clock::now() - ago);
    }
};

// The node's files a case changes.
struct HostFiles {
    fs::path shown, log, header;
};

// One case of a node's look: what is done to the host after a good refresh, and what the
// check must say.
struct Look {
    const char* name;
    std::function<void(const HostFiles&)> change;
    std::vector<std::string> options;
    int exitCode;
    std::vector<std::string> says;  // each in the node's line; "$SHOWN", "$LOG", "$GONE", "$HEADER" name the files
};

// True when the text holds the part, each figure marked {n} in it (seconds from the moment
// the host was changed) at least n and at most slack more: the check reads its clock when it
// has started, which a loaded machine makes later.
bool SaysAged(const std::string& text, const std::string& part, long slack) {
    std::string pattern;
    std::vector<long> least;
    for (std::size_t at = 0;;) {
        const std::size_t open = part.find('{', at);
        for (char c : part.substr(at, open == std::string::npos ? std::string::npos : open - at)) {
            if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
            pattern += c;
        }
        if (open == std::string::npos) break;
        const std::size_t close = part.find('}', open);
        least.push_back(std::stol(part.substr(open + 1, close - open - 1)));
        pattern += "(\\d+)";
        at = close + 1;
    }
    const std::regex said(pattern);
    for (std::sregex_iterator it(text.begin(), text.end(), said), end; it != end; ++it) {
        bool within = true;
        for (std::size_t i = 0; i < least.size(); ++i) {
            const long figure = std::stol((*it)[i + 1].str());
            within = within && figure >= least[i] && figure <= least[i] + slack;
        }
        if (within) return true;
    }
    return false;
}

// The whole seconds since the moment.
long SecondsSince(std::chrono::steady_clock::time_point moment) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - moment).count());
}

// The case's text with each mark ($SHOWN, ...) as the refresh names that file.
std::string Filled(std::string text, const std::map<std::string, std::string>& files) {
    for (const auto& [mark, file] : files) {
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
            text.replace(at, mark.size(), file);
    }
    return text;
}

TEST_F(RefreshCheck, EachStateOfANodeIsSaidWithItsExitCode) {
    const std::vector<Look> looks = {
        {"fresh",
         [](const HostFiles&) {},
         {},
         0,
         {"OK node 1: $SHOWN is whole and fresh, made ", " ago, lists 2 of today's uploads"}},
        {"an upload just now: a refresh is due, not yet stale",
         [](const HostFiles& f) { WrittenAgo(f.shown, 60s), WrittenAgo(f.log, 5s); },
         {},
         0,
         {"OK node 1: $SHOWN is whole and fresh, made {60} s ago",
          "the upload log $LOG changed {5} s ago: a refresh is due"}},
        {"an upload longer ago than the bound, and no refresh",
         [](const HostFiles& f) { WrittenAgo(f.shown, 100s), WrittenAgo(f.log, 40s); },
         {},
         1,
         {"WARNING node 1: $SHOWN, made {100} s ago, lists 2 of today's uploads: it is stale: the upload log $LOG "
          "changed {60} s "
          "after it was made, {40} s ago, and no refresh has followed"}},
        {"a bound of its own",
         [](const HostFiles& f) { WrittenAgo(f.shown, 10s), WrittenAgo(f.log, 5s); },
         {"--stale-after", "4"},
         1,
         {"WARNING node 1: ", "it is stale"}},
        {"the log gone",
         [](const HostFiles& f) { fs::remove(f.log); },
         {},
         2,
         {"CRITICAL node 1: $SHOWN, made ",
          "the upload log $GONE is missing (error 2: ", "glimlist makes no bulletin"}},
        {"the header gone",
         [](const HostFiles& f) { fs::remove(f.header); },
         {},
         1,
         {"WARNING node 1: ", "the header $HEADER cannot be read (error 2: ", "the bulletin is made without it"}},
        {"the bulletin cut",
         [](const HostFiles& f) { fs::resize_file(f.shown, fs::file_size(f.shown) - 2); },
         {},
         2,
         {"CRITICAL node 1: $SHOWN, made ", "it is not whole: it lacks the closing line"}},
        {"no bulletin yet",
         [](const HostFiles& f) { fs::remove(f.shown); },
         {},
         2,
         {"CRITICAL node 1: $SHOWN: no bulletin has been made (error 2: "}},
        {"made on an earlier day",
         [](const HostFiles& f) { WrittenAgo(f.log, 200000s), WrittenAgo(f.shown, 100000s); },
         {},
         1,
         {"WARNING node 1: $SHOWN, made 27 h ago", "it was made on an earlier day"}},
    };
    // A missing file is named as the words and the node's record spell it.
    const std::map<std::string, std::string> names = {{"$SHOWN", Named(Shown())},
                                                      {"$LOG", LogNamed()},
                                                      {"$GONE", Named(Log().parent_path() / "Upload.dat")},
                                                      {"$HEADER", "HEADER.TXT"}};
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        RunResult made = Refresh();
        ASSERT_EQ(made.exitCode, 0) << made.out;
        const auto changed = std::chrono::steady_clock::now();
        look.change(HostFiles{Shown(), Log(), root / "HEADER.TXT"});
        RunResult r = Check(look.options);
        const long slack = SecondsSince(changed);
        EXPECT_EQ(r.exitCode, look.exitCode) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        for (const std::string& part : look.says) {
            EXPECT_TRUE(SaysAged(r.out, Filled(part, names), slack))
                << "no \"" << part << "\" (" << slack << " s later) in: " << r.out;
        }
        if (look.exitCode == 0) {
            EXPECT_EQ(r.out.find("WARNING"), std::string::npos) << r.out;
        }
        WriteHost(
            {{"C:\\FILES\\GAME.ZIP", Today()}, {"C:\\FILES\\OLD.ZIP", "01-01-80"}, {"C:\\FILES\\TOOL.ZIP", Today()}});
    }
}

// The uploads a bulletin lists are counted over every line of its listing, not a header line
// that only looks like one.
TEST_F(RefreshCheck, CountsTheUploadsOfEveryListingLine) {
    std::vector<HostUpload> uploads;
    for (int i = 0; i < 40; ++i) uploads.push_back({"C:\\FILES\\UPLOAD" + std::to_string(i) + ".ZIP", Today()});
    WriteHost(uploads, "@X07LIKE.ZIP \r\n\r\n");
    ASSERT_EQ(Refresh().exitCode, 0);
    const std::string shown = ReadAll(Shown());
    ASSERT_GT(std::count(shown.begin(), shown.end(), '\n'), 10);
    RunResult r = Check();
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("lists 40 of today's uploads"), std::string::npos) << r.out;
}

// A refresh that has held the bulletin's lock for longer than the bound (one that hangs) is
// named; one that has just taken it is not.
TEST_F(RefreshCheck, ALockHeldForLongIsNamed) {
    if (UnderWine()) GTEST_SKIP() << "the lock is held here with flock(2)";
    ASSERT_EQ(Refresh().exitCode, 0);
    int lock = open((Gen() / "NEWFILES.BBS.lck").c_str(), O_RDONLY);
    fs::create_directory(Gen() / "K3J9VQ2A.$$$");
    int staging = open((Gen() / "K3J9VQ2A.$$$").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_TRUE(lock >= 0 && staging >= 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    ASSERT_EQ(flock(staging, LOCK_EX), 0);
    RunResult now = Check();
    const auto changed = std::chrono::steady_clock::now();
    WrittenAgo(Gen() / "K3J9VQ2A.$$$", 90s);
    RunResult later = Check();
    const long slack = SecondsSince(changed);
    close(staging);
    close(lock);
    EXPECT_EQ(now.exitCode, 0) << now.out;
    EXPECT_EQ(later.exitCode, 1) << later.out;
    EXPECT_TRUE(SaysAged(
        later.out, "its lock " + Named(Gen() / "NEWFILES.BBS.lck") + " has been held for {90} s by process ", slack))
        << slack << " s later: " << later.out;
}

// Without the three words every node of the settings folder is looked at with its own
// settings (none from the environment), and a wrong file is named with its wrong word.
TEST_F(RefreshCheck, EveryNodeOfTheSettingsFolderWithTheWrongWordNamed) {
    ASSERT_EQ(Refresh().exitCode, 0);
    const std::string good = "# node settings\nSYSTEM='C:\\BBS'\nGLIMLIST_DRIVE_C='" + HostPath(C()) +
                             "'\nGLIMLIST_OUTFILE='C:\\BBS\\GEN\\NEWFILES.BBS'\nGLIMLIST_HEADERFILE=\"" +
                             HostPath(root / "HEADER.TXT") + "\"\n";
    auto with = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        return text.replace(text.find(from), from.size(), to);
    };
    struct Wrong {
        std::string text;
        std::string says;
    };
    const std::vector<Wrong> wrongs = {
        {with("OUTFILE", "OUTFIEL"), "2.conf, line 4: GLIMLIST_OUTFIEL is no setting glimlist knows"},
        {good + "GLIMLIST_LOCK_WAIT=soon\n", "2.conf, line 6: GLIMLIST_LOCK_WAIT=soon is no number of seconds"},
        {good + "GLIMLIST_LOCK_WAIT=0\n", "2.conf, line 6: GLIMLIST_LOCK_WAIT=0 is no number of seconds"},
        {with("SYSTEM='C:\\BBS'", "SYSTEM=C:\\BBS"), "2.conf, line 2: SYSTEM=C:\\BBS holds a backslash outside quotes"},
        {with("GLIMLIST_HEADERFILE", "#GLIMLIST_HEADERFILE"), "2.conf sets no GLIMLIST_HEADERFILE"},
        {with("# node settings", "node settings"), "2.conf, line 1: \"node settings\" is no NAME=value setting"},
        {with("'\nGLIMLIST_OUTFILE", "/none'\nGLIMLIST_OUTFILE"), "2.conf, line 3: GLIMLIST_DRIVE_C names the folder " +
                                                                      HostPath(C()) +
                                                                      "/none, which cannot be reached (error "},
        {with("'C:\\BBS\\GEN\\NEWFILES.BBS'", "'C:\\BBS\\GEN\\NEWFILES.BBS"),
         "2.conf, line 4: the value of GLIMLIST_OUTFILE has no closing quote"},
    };
    fs::create_directories(root / "nodes");
    // The lock's bound is a node's setting too.
    WriteHostFile(root / "nodes" / "1.conf", good + "GLIMLIST_LOCK_WAIT=5\n");
    const std::map<std::string, std::string> bare = BaseEnvironment();
    for (const Wrong& wrong : wrongs) {
        SCOPED_TRACE(wrong.says);
        WriteHostFile(root / "nodes" / "2.conf", wrong.text);
        RunResult r = Run({"--check", "--nodes", HostPath(root / "nodes")}, bare);
        EXPECT_EQ(r.exitCode, 2) << r.out;
        EXPECT_EQ(r.out.find("OK node 1: " + Named(Shown()) + " is whole and fresh"), 0u) << r.out;
        EXPECT_NE(r.out.find("\nCRITICAL node 2: " + HostPath(root / "nodes")), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(wrong.says), std::string::npos) << r.out;
    }
    fs::remove(root / "nodes" / "2.conf");
    RunResult alone = Run({"--check", "--nodes", HostPath(root / "nodes")}, bare);
    EXPECT_EQ(alone.exitCode, 0) << alone.out;
    RunResult logPath = Run({"--log-path", "--nodes", HostPath(root / "nodes"), "1"}, bare);
    EXPECT_EQ(logPath.exitCode, 0) << logPath.out;
    EXPECT_EQ(logPath.out.substr(0, logPath.out.find_last_not_of("\r\n") + 1), LogNamed());
    RunResult none = Run({"--log-path", "--nodes", HostPath(root / "nodes"), "7"}, bare);
    EXPECT_EQ(none.exitCode, 2) << none.out;
    EXPECT_NE(none.out.find("7.conf, the settings of node 7, is missing (error 2: "), std::string::npos) << none.out;
}

// A check that is asked wrongly, or finds no node set up, says so with the plugins' UNKNOWN.
TEST_F(RefreshCheck, AWrongCommandLineOrNoNodeIsUnknown) {
    fs::create_directories(root / "empty");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--check", "1", "X"},
                                                 {"--check", "--stale-after", "soon", "1", "A", "B"},
                                                 {"--check", "--nodes", HostPath(root / "empty")},
                                                 {"--check", "--nodes", HostPath(root / "none")}}) {
        RunResult r = Run(args, env);
        EXPECT_EQ(r.exitCode, 3) << args[1] << ": " << r.out;
        EXPECT_FALSE(r.out.empty());
    }
}

// Only the unit passes --unit: as root its start is refused in the words the unit's own
// shell once gave, touching nothing; by hand as root a refresh still runs.
TEST_F(RefreshCheck, TheUnitsStartRefusesRoot) {
    if (UnderWine() || geteuid() != 0) GTEST_SKIP() << "needs root";
    std::vector<std::string> args = {"--unit", "glimlist@1.service"};
    for (const std::string& word : Words()) args.push_back(word);
    RunResult r = Run(args, env);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out,
              "glimlist@1.service would run as root: name the owner of the host files with User= in a drop-in "
              "(systemctl edit glimlist@1.service)\n");
    EXPECT_FALSE(fs::exists(Shown()));
    EXPECT_EQ(Refresh().exitCode, 0);
}

}  // namespace
}  // namespace e2e
