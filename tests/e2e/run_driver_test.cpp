// The run as a whole, seen from outside: the command line, the banner, the console on a
// file, a terminal, a full device and a broken pipe, a user break, and today's date.
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <thread>

#include "harness.h"

namespace e2e {
namespace {

using Words = std::vector<std::string>;

const Words kNormalWords = {"1", "BULLETIN.TXT", "HEADER.TXT"};

class CommandLineRun : public HostTest {};

TEST_F(CommandLineRun, AnyWordCountButThreeGivesTheSyntaxLineBeforeSystemIsLookedAt) {
    env.erase("SYSTEM");  // a run that looked at SYSTEM would say it is not set
    const Words counts[] = {
        {},
        {"1"},
        {"1", "BULLETIN.TXT"},
        {"1", "BULLETIN.TXT", "HEADER.TXT", "EXTRA"},
        {"1", "BULLETIN.TXT", "HEADER.TXT", "EXTRA", "MORE"},
    };
    for (const Words& words : counts) {
        RunResult r = RunWords(words);
        EXPECT_EQ(r.exitCode, 0) << words.size() << " words";
        EXPECT_EQ(r.out, kBanner + kSyntax) << words.size() << " words";
    }
}

TEST_F(CommandLineRun, FourWordsOnAWholeHostTouchNothing) {
    WriteHost({{"C:\\FILES\\A.ZIP", Today()}});
    RunResult r = RunWords({"1", "BULLETIN.TXT", "HEADER.TXT", "1"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, kBanner + kSyntax);
    bool exists = true;
    Bulletin(&exists);
    EXPECT_FALSE(exists);
}

TEST_F(CommandLineRun, BannerBytes) {
    RunResult r = RunWords({});
    std::size_t end = r.out.find("\r\n");
    ASSERT_NE(end, std::string::npos);
    const std::string banner = r.out.substr(0, end);
    EXPECT_EQ(banner.size(), 78u);
    EXPECT_EQ(banner.rfind("-_-_[Glimmerlog v1.0", 0), 0u) << banner;
    EXPECT_EQ(banner.substr(48), "]_-_-_-_-_-_-_-_-_-_-_-_-_-_-_");
    EXPECT_EQ(r.out.substr(0, end + 2), kBanner);
}

// The trailer is kept scrambled in the program file and only made readable by a run.
TEST(ProgramFileRun, HoldsTheTrailerOnlyInScrambledForm) {
    bool exists = false;
    const std::string program = ReadAll(ProgramFile(), &exists);
    ASSERT_TRUE(exists) << ProgramFile();
    const std::string readable = kTrailer.substr(0, kTrailer.size() - 2);
    ASSERT_EQ(readable.size(), 48u);
    EXPECT_EQ(program.find(readable), std::string::npos);
    EXPECT_EQ(program.find(readable.substr(10, 20)), std::string::npos);
}

class ConsoleRun : public HostTest {};

// The console passes every write on at once to a terminal and buffers it for a file; what
// arrives is the same bytes either way, a run-time error report included.
TEST_F(ConsoleRun, FileAndTerminalReceiveTheSameBytes) {
    if (UnderWine()) GTEST_SKIP() << "needs a pseudo-terminal";
    WriteHost({{"C:\\FILES\\A.ZIP", Today()}});
    struct Case {
        const char* name;
        Words words;
        std::string console;
        int exitCode;
    };
    const Case cases[] = {
        {"syntax", {"1"}, kBanner + kSyntax, 0},
        {"normal run", kNormalWords, NormalConsole(), 0},
        {"missing header",
         {"1", "BULLETIN.TXT", "NOHEAD.TXT"},
         kBanner + HeaderNotFound("NOHEAD.TXT") + kProgress + kDone,
         0},
        {"report after the progress message",
         {"7", "BULLETIN.TXT", "HEADER.TXT"},
         kBanner + kProgress + "Runtime error 002 at 0004:0010.\r\n",
         2},
    };
    WriteConfig("7");  // node 7 has no statistics file
    for (const Case& c : cases) {
        RunResult file = RunWords(c.words, Stdout::File);
        RunResult terminal = RunWords(c.words, Stdout::Terminal);
        EXPECT_EQ(file.out, c.console) << c.name;
        EXPECT_EQ(file.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(terminal.out, file.out) << c.name;
        EXPECT_EQ(terminal.exitCode, file.exitCode) << c.name;
    }
}

TEST_F(ConsoleRun, AConsoleThatCannotBeWrittenEndsTheRunWithTheWritesError) {
    WriteHost();
    struct Case {
        const char* name;
        Stdout mode;
        Words words;
        int exitCode;
    };
    const Case cases[] = {
        // A device: the banner's write fails at once (disk full).
        {"/dev/full, syntax", Stdout::DevFull, {}, 101},
        {"/dev/full, normal run", Stdout::DevFull, kNormalWords, 101},
        // A closed standard output: a bad handle.
        {"closed", Stdout::Closed, kNormalWords, 6},
        // A pipe nobody reads: buffered, so the failure comes when the console is written
        // out at the end, and it must not pass for success.
        {"broken pipe, syntax", Stdout::BrokenPipe, {}, 162},
        {"broken pipe, normal run", Stdout::BrokenPipe, kNormalWords, 162},
    };
    for (const Case& c : cases) {
        RunResult r = RunWords(c.words, c.mode);
        EXPECT_EQ(r.signal, 0) << c.name;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
    }
}

class UserBreakRun : public HostTest {};

// The run is held reading a header of 64 GiB of zeros without a line end (a sparse file,
// seconds of reading): it has created the bulletin and is copying the header when the break
// comes.
TEST_F(UserBreakRun, EndsTheRunWith255AndNoReport) {
    if (UnderWine()) GTEST_SKIP() << "needs POSIX signals";
    WriteConfig();
    WriteLog({{"C:\\FILES\\A.ZIP", Today()}});
    WriteStats();
    Write("HEADER.TXT", "");
    fs::resize_file(root / "HEADER.TXT", std::uintmax_t{64} << 30);
    for (int sig : {SIGINT, SIGQUIT}) {
        fs::remove(root / "BULLETIN.TXT");
        Child child = Start(kNormalWords, env, root, root / ".stdout");
        ASSERT_TRUE(WaitForFile(root / "BULLETIN.TXT")) << "the run never reached the header";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (child.pid > 0) kill(child.pid, sig);  // never -1, which would signal every process
        RunResult r = Wait(child, 30);
        EXPECT_EQ(r.signal, 0) << "signal " << sig;
        EXPECT_EQ(r.exitCode, 255) << "signal " << sig;
        EXPECT_EQ(r.out, kBanner) << "signal " << sig;  // the text written so far, no report
    }
}

class TodayStampRun : public HostTest {};

TEST_F(TodayStampRun, ListsTheUploadsOfTheDateTheClockGives) {
    if (StaticProgram()) GTEST_SKIP() << "a statically linked glimlist: libfaketime cannot preload into it";
    if (ForeignProgram()) GTEST_SKIP() << "this machine's libfaketime cannot preload into the program";
    const std::string faketime = FakeTimeLibrary();
    if (faketime.empty()) GTEST_SKIP() << "libfaketime.so.1 not found: install the Debian package faketime";
    struct Case {
        const char* clock;
        std::string stamp;
        std::vector<std::string> notToday;
    };
    const Case cases[] = {
        {"1997-03-05 12:00:00", "03-05-97", {"03-05-1997", "3-5-97", "03/05/97", "05-03-97", "03-06-97", "03-05-98"}},
        {"2000-01-01 00:00:01", "01-01-00", {"01-01-100", "01-01-2000", "1-1-00", "12-31-99", "01-01-0"}},
        {"2099-12-31 23:59:00", "12-31-99", {"12-31-2099", "12-31-199", "01-01-00", "12-31-98"}},
    };
    env["LD_PRELOAD"] = faketime;
    env["TZ"] = "UTC";
    for (const Case& c : cases) {
        std::vector<HostUpload> uploads;
        for (const std::string& other : c.notToday) uploads.push_back({"C:\\FILES\\OTHER.ZIP", other});
        uploads.push_back({"C:\\FILES\\TODAY.ZIP", c.stamp});
        WriteHost(uploads, "");
        env["FAKETIME"] = c.clock;
        RunResult r = RunWords();
        EXPECT_EQ(r.exitCode, 0) << c.clock;
        EXPECT_EQ(r.out, NormalConsole()) << c.clock;
        EXPECT_EQ(Bulletin(), std::string(34, ' ') + "@X05TODAY.ZIP \r\n\r\n" + ZeroStatsTail()) << c.clock;
    }
}

// libfaketime keeps its clock in a semaphore and shared memory named by the child's pid, which
// stay when glimlist ends with _exit; a later run given that pid again would fail to start
// ("faketime: sem_open: File exists"). The harness removes both once it has reaped the run.
TEST_F(TodayStampRun, LeavesNoFakeClockOfTheRunBehind) {
    if (StaticProgram()) GTEST_SKIP() << "a statically linked glimlist: libfaketime cannot preload into it";
    if (ForeignProgram()) GTEST_SKIP() << "this machine's libfaketime cannot preload into the program";
    const std::string faketime = FakeTimeLibrary();
    if (faketime.empty()) GTEST_SKIP() << "libfaketime.so.1 not found: install the Debian package faketime";
    env["LD_PRELOAD"] = faketime;
    env["TZ"] = "UTC";
    env["FAKETIME"] = "1997-03-05 12:00:00";
    WriteHost({{"C:\\FILES\\TODAY.ZIP", "03-05-97"}}, "");
    const Child child = Start({"1", "BULLETIN.TXT", "HEADER.TXT"}, env, root, root / ".glimlist-stdout");
    ASSERT_GT(child.pid, 0);
    const RunResult r = Wait(child);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, NormalConsole());
    EXPECT_NE(Bulletin().find("@X05TODAY.ZIP"), std::string::npos) << "the run did not have the fake clock";
    const std::string id = std::to_string(child.pid);
    EXPECT_FALSE(fs::exists("/dev/shm/faketime_shm_" + id));
    EXPECT_FALSE(fs::exists("/dev/shm/sem.faketime_sem_" + id));
}

}  // namespace
}  // namespace e2e
