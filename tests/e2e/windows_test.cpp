// What only the Windows build has to get right: the command line arrives as one raw text,
// the environment lookup of Windows ignores case, names cross into the wide-character API
// through the OEM code page, and Ctrl-C arrives as a console event. These run against
// glimlist.exe under Wine and skip elsewhere.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "harness.h"

namespace e2e {
namespace {

class WindowsTest : public HostTest {
   protected:
    void SetUp() override {
        if (!UnderWine()) GTEST_SKIP() << "for the Windows build under Wine";
        HostTest::SetUp();
    }
};

// A command-line text and what glimlist makes of it.
struct CommandLineCase {
    const char* name;
    std::string text;     // the whole command line, program name included
    std::string console;  // everything glimlist writes
};

void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

class CommandLineTextTest : public WindowsTest, public ::testing::WithParamInterface<CommandLineCase> {};

const std::string kMissingQuotedHeader = HeaderNotFound("\"HEADER.TXT\"");

INSTANTIATE_TEST_SUITE_P(
    Windows, CommandLineTextTest,
    ::testing::Values(CommandLineCase{"TabsAndControlCharactersSeparate",
                                      "glimlist.exe\t1\t\tBULLETIN.TXT\x01\x1fHEADER.TXT\t ", NormalConsole()},
                      CommandLineCase{"QuotedProgramNameIsSkippedWhole",
                                      "\"C:\\Glim Tools\\glimlist.exe\" 1 BULLETIN.TXT HEADER.TXT", NormalConsole()},
                      CommandLineCase{"QuotesDoNotHoldABlank", "glimlist.exe 1 \"BUL LETIN.TXT\" HEADER.TXT",
                                      kBanner + kSyntax},
                      CommandLineCase{"QuotesStayInTheWord", "glimlist.exe 1 BULLETIN.TXT \"HEADER.TXT\"",
                                      kBanner + kMissingQuotedHeader + kProgress + kDone}),
    [](const ::testing::TestParamInfo<CommandLineCase>& c) { return std::string(c.param.name); });

TEST_P(CommandLineTextTest, SplitsTheRawText) {
    const char* launcher = std::getenv("GLIMLIST_LAUNCHER");
    const char* program = std::getenv("GLIMLIST_BIN");
    if (!launcher || !program) GTEST_SKIP() << "needs GLIMLIST_LAUNCHER and GLIMLIST_BIN";
    WriteHost();
    RunResult r = RunProgram(launcher, {HostPath(program), GetParam().text}, env, root);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, GetParam().console);
}

TEST_F(WindowsTest, SystemIsLookedUpByItsExactName) {
    WriteHost();
    env.erase("SYSTEM");
    env["system"] = "C:\\BBS";
    RunResult lower = RunWords();
    EXPECT_EQ(lower.exitCode, 1);
    EXPECT_EQ(lower.out, kBanner + kNoSystem);

    env["system"] = "C:\\NOWHERE";
    env["SYSTEM"] = "C:\\BBS";
    RunResult both = RunWords();
    EXPECT_EQ(both.exitCode, 0);
    EXPECT_EQ(both.out, NormalConsole());
}

// Byte 0x81 is u-umlaut and 0x8E A-umlaut in the OEM code page (437); the ANSI one (1252)
// has no character at 0x81 and puts A-umlaut at 0xC4.
TEST_F(WindowsTest, NamesAreOemCodePageBytes) {
    WriteHost({{"C:\\FILES\\\x81"
                "BER.ZIP",
                Today()},
               {"C:\\FILES\\\x81"
                "NDER.ZIP",
                Today()}});
    Write(
        "c/FILES/\xc3\xbc"
        "BER.ZIP",
        "x");  // the Unix name of "üBER.ZIP", UTF-8
    RunResult r = RunWords({"1", "BULLETIN.TXT", "\xc3\x84HEAD.TXT"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, kBanner + HeaderNotFound("\x8eHEAD.TXT") + kProgress + kDone);
    EXPECT_EQ(Bulletin(), std::string(30, ' ') +
                              "@X07\x81"
                              "BER.ZIP @X05\x81"
                              "NDER.ZIP \r\n\r\n" +
                              ZeroStatsTail());
}

// Wine hands SIGINT to the program as Ctrl-C. The run is held in the listing by a long log
// of today's uploads; the console, redirected and so buffered, must still come out.
TEST_F(WindowsTest, CtrlCEndsTheRunWith255AndNoReport) {
    WriteHost(std::vector<HostUpload>(100000, {"C:\\FILES\\GONE.ZIP", Today()}));
    Child child = Start({"1", "BULLETIN.TXT", "HEADER.TXT"}, env, root, root / ".stdout");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(root / "BULLETIN.TXT") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(fs::exists(root / "BULLETIN.TXT")) << "the run never reached the listing";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (child.pid > 0) kill(child.pid, SIGINT);  // never -1, which would signal every process
    RunResult r = Wait(child, 60);
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.out, kBanner + kProgress);
}

}  // namespace
}  // namespace e2e
