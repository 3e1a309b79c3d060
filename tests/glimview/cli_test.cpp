// The built glimview started by the tests' one harness: on a pseudo-terminal, on a pipe, on
// files, on bad command lines and files, and on a gigabyte under a memory limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "screen_sequences.h"

namespace {

namespace fs = std::filesystem;
using e2e::RunResult;
using e2e::Stdout;

// AddressSanitizer reserves terabytes of address space: no limit of it can hold.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kUnderAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

const std::string kBulletin = "@X1F\xC9\xCD\xBB@X07\r\n@X05GONE.ZIP \r\n\x01\r\n";

// Every output glimview writes, --png where this build draws pictures.
std::vector<std::string> AllOutputs() {
    std::vector<std::string> outputs = {"--plain", "--ansi", "--html", "--ans"};
    if (GLIMVIEW_PNG) outputs.push_back("--png");
    return outputs;
}

// True when the text holds a C1 control in UTF-8 (U+0080-U+009F are C2 80 to C2 9F).
bool HoldsC1Control(const std::string& text) {
    for (std::size_t at = 0; at + 1 < text.size(); ++at) {
        if (static_cast<unsigned char>(text[at]) == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0)
            return true;
    }
    return false;
}

class GlimviewCli : public ::testing::Test {
   protected:
    void SetUp() override {
        char pattern[] = "/tmp/glimview-cli-XXXXXX";
        dir = mkdtemp(pattern);
        std::ofstream(dir / "NEWFILES.BBS", std::ios::binary) << kBulletin;
        env = e2e::BaseEnvironment();
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }

    // Runs glimview with the words, its output sent as asked, its input from stdinFrom.
    RunResult View(const std::vector<std::string>& words, Stdout to = Stdout::File,
                   const fs::path& stdinFrom = "/dev/null") {
        e2e::ProgramRun run;
        run.program = GLIMVIEW_BIN;
        run.args = words;
        run.stdoutTo = to;
        run.stdinFrom = stdinFrom;
        return e2e::RunAs(run, env, dir);
    }

    // Writes a file in the test's folder; its path.
    std::string Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }

    fs::path dir;
    std::map<std::string, std::string> env;
};

TEST_F(GlimviewCli, ColourOnATerminalPlainWhenRedirected) {
    const std::string file = (dir / "NEWFILES.BBS").string();
    RunResult terminal = View({file}, Stdout::Terminal);
    EXPECT_EQ(terminal.exitCode, 0);
    EXPECT_EQ(terminal.out, "\x1b[0;97;44m╔═╗\x1b[0m\n\x1b[0;35;40mGONE.ZIP \x1b[0m\n");

    RunResult redirected = View({file});
    EXPECT_EQ(redirected.exitCode, 0);
    EXPECT_EQ(redirected.out, "╔═╗\nGONE.ZIP \n");

    RunResult asked = View({"--ansi"}, Stdout::File, file);  // from standard input
    EXPECT_EQ(asked.out, terminal.out);
}

// A line that comes down a pipe is shown when it comes, while the writer goes on: glimview
// waits for lines, not for the pipe to fill or end.
TEST_F(GlimviewCli, ALineIsShownWhenItComes) {
    const fs::path fifo = dir / "FIFO", shown = dir / "shown";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    // A started child, not a thread: qemu-user on some kernels crashes a thread of an emulated suite.
    const e2e::Child viewer = e2e::StartOther(GLIMVIEW_BIN, {"--plain", fifo.string()}, env, dir, shown);
    const int writer = open(fifo.c_str(), O_WRONLY);  // once glimview has opened it
    EXPECT_GE(writer, 0) << std::strerror(errno);
    EXPECT_EQ(write(writer, "@X1FFIRST\r\nSEC", 15), 15);
    std::string early;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((early = e2e::ReadAll(shown)) != "FIRST\n" && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(early, "FIRST\n");
    EXPECT_EQ(write(writer, "OND\r\n", 5), 5);
    close(writer);
    const RunResult r = e2e::Wait(viewer);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, "FIRST\nSECOND\n");
}

// ANSI art and pictures are bytes for a file or a program: to a pipe they are written, to a
// terminal, which would act on them, they are refused with a word for --ansi.
TEST_F(GlimviewCli, AnsiArtAndPicturesGoToPipesNeverToATerminal) {
    const std::string file = (dir / "NEWFILES.BBS").string();
    const std::string art = "\x1b[0;1;37;44m\xC9\xCD\xBB\x1b[0;37;40m\r\n\x1b[0;35;40mGONE.ZIP \r\n\x01\r\n";
    const RunResult piped = View({"--ans", file}, Stdout::Pipe);
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.out, art);
    if (GLIMVIEW_PNG) {
        const RunResult picture = View({"--png", file}, Stdout::Pipe);
        EXPECT_EQ(picture.exitCode, 0);
        EXPECT_EQ(picture.out.substr(0, 8), "\x89PNG\r\n\x1a\n");
    }
    const struct {
        const char* option;
        std::string said;
    } refused[] = {
        {"--ans",
         "glimview: --ans writes an ANSI art file, which is not for a terminal: use --ansi to see the bulletin "
         "here, or send it to a file or a pipe, as in glimview --ans NEWFILES.BBS > newfiles.ans\n"},
        {"--png", GLIMVIEW_PNG ? "glimview: --png writes a PNG picture, which is not for a terminal: use --ansi to see "
                                 "the bulletin here, or send it to a file or a pipe, as in glimview --png NEWFILES.BBS "
                                 "> newfiles.png\n"
                               : "glimview: --png is not available in this build (it was built without libansilove)\n"},
    };
    for (const auto& r : refused) {
        const RunResult shown = View({r.option, file}, Stdout::Terminal);
        EXPECT_EQ(shown.exitCode, 2) << r.option;
        EXPECT_EQ(shown.out, "") << r.option;
        EXPECT_EQ(shown.err, r.said) << r.option;
    }
}

// A file of hostile sequences, shown on a terminal, with --ansi and with --ans: what a
// caller's screen does (colour, cursor moves, erasing) comes through, and nothing else; the
// text around each sequence stays. The second file ends at a Ctrl-Z, with a title set after it.
TEST_F(GlimviewCli, HostileSequencesNeverReachTheOutput) {
    std::string controls = "controls:";
    std::string controlsShown = controls;
    for (int byte = 0; byte < 0x20; ++byte) {
        if (byte == '\r' || byte == '\n' || byte == '\t' || byte == '\b' || byte == 0x1b || byte == 0x1a) continue;
        const char letter = static_cast<char>('a' + byte % 26);
        controls += std::string(1, static_cast<char>(byte)) + letter;
        controlsShown += letter;
    }
    controls += "\x7f.";
    controlsShown += ".";
    const std::string art = "\x1b[0;1;33;44mcolour\x1b[5Cforward\x1b[K\x1b[2Jerased";
    const std::string body =
        "@X1FHEADER@X07\r\n"
        "before-title\x1b]0;PWNED\x07"
        "after-title\x1b]2;PWNED\x1b\\\r\n"
        "before-clip\x1b]52;c;ZXZpbA==\x07"
        "after-clip\r\n"
        "before-link\x1b]8;;http://evil.example/\x1b\\link-text\x1b]8;;\x1b\\after-link\r\n"
        "before-dcs\x1bP$qm\x1b\\after-dcs\x1bkPWNED\x1b\\\r\n"
        "before-status\x1b[6nafter-status\x1b[21tafter-report\x1b[?1049h\r\n"
        "before-key\x1b[0;68;\"DIR\";13pafter-key\r\n" +
        controls + "\r\n" + art + "\r\n" + "before-cut";
    const std::vector<std::string> lines = {"HEADER",
                                            "before-titleafter-title",
                                            "before-clipafter-clip",
                                            "before-linklink-textafter-link",
                                            "before-dcsafter-dcs",
                                            "before-statusafter-statusafter-report",
                                            "before-keyafter-key",
                                            controlsShown,
                                            "colourforwarderased",
                                            "before-cut"};
    const std::vector<std::string> payloads = {"PWNED",   "ZXZpbA",  "evil.example", "$q",  "DIR",
                                               "CUT-OFF", "AFTER-Z", "6n",           "21t", "1049"};
    const struct {
        const char* name;
        std::string file;
    } files[] = {
        {"cut off at the end", body + "\x1b]0;CUT-OFF"},
        {"ended by a Ctrl-Z", body + "\x1a\x1b]0;AFTER-Z\x07\r\n"},
    };
    for (const auto& f : files) {
        const std::string file = Write("HOSTILE.BBS", f.file);
        const struct {
            const char* how;
            RunResult shown;
            std::string lineEnd;
        } outputs[] = {
            {"on a terminal", View({file}, Stdout::Terminal), "\n"},
            {"--ansi", View({"--ansi", file}), "\n"},
            {"--ans", View({"--ans", file}), "\r\n"},
        };
        for (const auto& o : outputs) {
            const std::string what = std::string(f.name) + ", " + o.how;
            EXPECT_EQ(o.shown.exitCode, 0) << what;
            for (const std::string& payload : payloads) {
                EXPECT_EQ(o.shown.out.find(payload), std::string::npos) << what << " holds " << payload;
            }
            EXPECT_NE(o.shown.out.find(art), std::string::npos) << what << ": the ANSI art's sequences are gone";
            // Without the sequences of a caller's screen, the text alone is left, line by line.
            const std::string text = WithoutScreenSequences(o.shown.out);
            std::string expected;
            for (const std::string& line : lines) expected += line + o.lineEnd;
            expected.resize(expected.size() - o.lineEnd.size());
            EXPECT_EQ(text, expected) << what;
        }
    }
}

// C2 9B and C2 9D are two characters each in code page 437, and a UTF-8 terminal would read
// them as CSI and OSC: every output that may reach a terminal shows them as the characters.
TEST_F(GlimviewCli, C1ControlsInUtf8NeverReachATerminal) {
    const std::string file = Write("C1.BBS",
                                   "a\xC2\x9B"
                                   "6nb\xC2\x9D"
                                   "0;T\x07"
                                   "c\xC2\x9B?1049h\r\n");
    const std::string text = "a┬¢6nb┬¥0;Tc┬¢?1049h";
    const struct {
        std::vector<std::string> words;
        std::string shown;  // the exact output, or for the page the text it holds
    } cases[] = {
        {{file}, "\x1b[0;37;40m" + text + "\x1b[0m\n"},
        {{"--ansi", file}, "\x1b[0;37;40m" + text + "\x1b[0m\n"},
        {{"--plain", file}, text + "\n"},
        {{"--html", file}, "<pre><span class=\"f7 b0\">" + text + "\n</span></pre>"},
    };
    for (const auto& c : cases) {
        const RunResult r = View(c.words, Stdout::Terminal);
        const std::string what = ::testing::PrintToString(c.words);
        EXPECT_EQ(r.exitCode, 0) << what;
        EXPECT_FALSE(HoldsC1Control(r.out)) << what << ": " << r.out;
        if (c.words[0] == "--html") {
            EXPECT_NE(r.out.find(c.shown), std::string::npos) << what << ": " << r.out;
        } else {
            EXPECT_EQ(r.out, c.shown) << what;
        }
    }
}

// An opener of a string that nothing closes takes in the rest of its line only: the lines
// after it show, in every text output.
TEST_F(GlimviewCli, AStringNothingClosesEndsAtItsLine) {
    const std::string file = Write("STRAY.BBS", "@X1FWELCOME \x1b]\r\nNEXT\x1b[\"x\r\nLAST\x1bk\r\n\x01\r\n");
    const struct {
        const char* option;
        std::string shown;
    } cases[] = {
        {"--plain", "WELCOME \nNEXT\nLAST\n"},
        {"--ansi", "\x1b[0;97;44mWELCOME \x1b[0m\n\x1b[0;97;44mNEXT\x1b[0m\n\x1b[0;97;44mLAST\x1b[0m\n"},
        {"--ans", "\x1b[0;1;37;44mWELCOME \r\nNEXT\r\nLAST\r\n\x01\r\n"},
    };
    for (const auto& c : cases) {
        const RunResult r = View({c.option, file});
        EXPECT_EQ(r.exitCode, 0) << c.option;
        EXPECT_EQ(r.out, c.shown) << c.option;
    }
    const RunResult page = View({"--html", file});
    EXPECT_NE(page.out.find("<pre><span class=\"fF b1\">WELCOME \nNEXT\nLAST\n</span></pre>"), std::string::npos)
        << page.out;
}

TEST_F(GlimviewCli, HtmlPageIsTitledWithTheFileName) {
    RunResult page = View({"--html", (dir / "NEWFILES.BBS").string()});
    EXPECT_EQ(page.exitCode, 0);
    EXPECT_NE(page.out.find("<title>NEWFILES.BBS</title>"), std::string::npos);
    EXPECT_NE(page.out.find("<span class=\"f5 b0\">GONE.ZIP \n</span></pre>"), std::string::npos);
}

TEST_F(GlimviewCli, FailuresGoToStandardErrorWithTheirExitCodes) {
    const std::string missing = (dir / "MISSING.BBS").string();
    RunResult gone = View({missing});
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_EQ(gone.out, "");
    EXPECT_EQ(gone.err, "glimview: cannot read " + missing + ": " + std::strerror(ENOENT) + "\n");

    RunResult wrong = View({"--colour"});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_EQ(wrong.err.rfind("glimview: unknown option --colour\nusage: glimview", 0), 0u) << wrong.err;

    RunResult full = View({(dir / "NEWFILES.BBS").string()}, Stdout::DevFull);
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_EQ(full.err, std::string("glimview: cannot write the preview: ") + std::strerror(ENOSPC) + "\n");
}

// A name that is not a file is the host's DOS name, found as glimlist finds it: the drive
// through GLIMLIST_DRIVE_<X>, each part in any case. A file of the name as given comes first;
// a DOS name that leads nowhere is named as given.
TEST_F(GlimviewCli, ADosNameIsFoundAsGlimlistFindsIt) {
    fs::create_directories(dir / "c" / "BBS" / "GEN");
    std::ofstream(dir / "c" / "BBS" / "GEN" / "NEWFILES.BBS", std::ios::binary) << kBulletin;
    Write("C:\\BBS\\GEN\\OTHER.BBS", "AS GIVEN\r\n");
    std::ofstream(dir / "c" / "BBS" / "GEN" / "OTHER.BBS", std::ios::binary) << "MAPPED\r\n";
    const struct {
        std::string name;
        bool driveSet;
        std::string out;  // "" for the failure
    } cases[] = {
        {"C:\\BBS\\GEN\\NEWFILES.BBS", true, "╔═╗\nGONE.ZIP \n"},
        {"c:\\bbs\\gen\\newfiles.bbs", true, "╔═╗\nGONE.ZIP \n"},
        {"C:\\BBS\\GEN\\OTHER.BBS", true, "AS GIVEN\n"},
        {"c:\\bbs\\gen\\other.bbs", true, "MAPPED\n"},
        {"C:\\BBS\\GEN\\NEWFILES.BBS", false, ""},
        {"C:\\BBS\\GEN\\MISSING.BBS", true, ""},
    };
    for (const auto& c : cases) {
        env.erase("GLIMLIST_DRIVE_C");
        if (c.driveSet) env["GLIMLIST_DRIVE_C"] = (dir / "c").string();
        const RunResult r = View({"--plain", c.name});
        const std::string what = c.name + (c.driveSet ? " with GLIMLIST_DRIVE_C" : " without GLIMLIST_DRIVE_C");
        EXPECT_EQ(r.out, c.out) << what;
        EXPECT_EQ(r.exitCode, c.out.empty() ? 1 : 0) << what;
        EXPECT_EQ(r.err, c.out.empty() ? "glimview: cannot read " + c.name + ": " + std::strerror(ENOENT) + "\n" : "")
            << what;
    }
}

// A read that fails gives exit 1 and the file's name with the system's reason, and no output,
// in every output: a folder, a file whose reads fail with an I/O error, no read permission.
TEST_F(GlimviewCli, EveryReadFailureExitsWithOne) {
    const std::string folder = (dir / "FOLDER").string(), locked = Write("LOCKED.BBS", kBulletin);
    fs::create_directory(folder);
    fs::permissions(locked, fs::perms::owner_write);
    const struct {
        std::string file;
        int error;
    } inputs[] = {{folder, EISDIR}, {"/proc/self/mem", EIO}, {locked, EACCES}};
    for (const auto& input : inputs) {
        if (input.error == EACCES && geteuid() == 0) {
            std::cout << "skipped " << input.file << ": root reads a file without read permission\n";
            continue;
        }
        for (const std::string& output : AllOutputs()) {
            const RunResult r = View({output, input.file});
            const std::string what = output + " " + input.file;
            EXPECT_EQ(r.exitCode, 1) << what;
            EXPECT_EQ(r.out, "") << what;
            EXPECT_EQ(r.err, "glimview: cannot read " + input.file + ": " + std::strerror(input.error) + "\n") << what;
        }
    }
}

// libansilove, and the image codecs it brings, is loaded for a picture alone: every other
// output starts without them. The system's loader says what it loads (LD_DEBUG=files).
TEST_F(GlimviewCli, OnlyAPictureLoadsLibansilove) {
    env["LD_DEBUG"] = "files";
    const std::string file = (dir / "NEWFILES.BBS").string();
    for (const std::string& output : AllOutputs()) {
        const RunResult run = View({output, file}, Stdout::Pipe);
        if (run.err.find("file=") == std::string::npos)
            GTEST_SKIP() << "this system's loader does not say what it loads";
        EXPECT_EQ(run.exitCode, 0) << output;
        EXPECT_EQ(run.err.find("libansilove") != std::string::npos, output == "--png") << output;
    }
}

// The usage text offers --png only where this build draws pictures, on --help and after a
// wrong word alike.
TEST_F(GlimviewCli, UsageOffersPngOnlyWhereItIsDrawn) {
    RunResult help = View({"--help"});
    RunResult wrong = View({"--ansi", "--html"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(wrong.exitCode, 2);
    for (const std::string& said : {help.out, wrong.err}) {
        EXPECT_NE(said.find("usage: glimview [--ansi | --plain | --html | --ans"), std::string::npos) << said;
        EXPECT_EQ(said.find("--png") != std::string::npos, GLIMVIEW_PNG != 0) << said;
    }
}

// --version names the project's version; with no file while standard input is a terminal,
// where nobody is typing a bulletin, the usage comes at once.
TEST_F(GlimviewCli, VersionAndNoFileOnATerminal) {
    const RunResult version = View({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "glimview " GLIMLIST_VERSION "\n");

    e2e::ProgramRun run;
    run.program = GLIMVIEW_BIN;
    run.stdoutTo = Stdout::Terminal;
    run.stdinOnTerminal = true;
    run.timeoutSeconds = 30;
    const RunResult bare = e2e::RunAs(run, env, dir);
    EXPECT_EQ(bare.exitCode, 2);
    EXPECT_EQ(bare.out, "");
    EXPECT_EQ(bare.err.rfind("usage: glimview [", 0), 0u) << bare.err;

    const RunResult piped = View({}, Stdout::Terminal, dir / "NEWFILES.BBS");  // a file on standard input
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.out, "\x1b[0;97;44m╔═╗\x1b[0m\n\x1b[0;35;40mGONE.ZIP \x1b[0m\n");
}

// ANSI art and pictures on a missing or empty file, a full disk and a closed pipe. A build
// without libansilove refuses every --png alike.
TEST_F(GlimviewCli, AnsiArtAndPictureFailures) {
    const std::string bulletin = (dir / "NEWFILES.BBS").string(), missing = (dir / "MISSING.BBS").string();
    const std::string empty = Write("EMPTY.BBS", "");
    const std::string noPng = "--png is not available in this build";
    const std::string unreadable = "cannot read " + missing + ": " + std::strerror(ENOENT);
    const std::string unwritable = std::string("cannot write the preview: ") + std::strerror(ENOSPC);
    const struct {
        std::vector<std::string> words;
        Stdout to;
        int exitCode;  // -1 with the signal
        std::string said;
    } cases[] = {
        {{"--ans", missing}, Stdout::File, 1, unreadable},
        {{"--ans", bulletin}, Stdout::DevFull, 1, unwritable},
        {{"--ans", bulletin}, Stdout::BrokenPipe, -1, ""},
        {{"--png", missing}, Stdout::File, GLIMVIEW_PNG ? 1 : 2, GLIMVIEW_PNG ? unreadable : noPng},
        {{"--png", bulletin}, Stdout::DevFull, GLIMVIEW_PNG ? 1 : 2, GLIMVIEW_PNG ? unwritable : noPng},
        {{"--png", bulletin}, Stdout::BrokenPipe, GLIMVIEW_PNG ? -1 : 2, GLIMVIEW_PNG ? "" : noPng},
        {{"--png", empty}, Stdout::File, GLIMVIEW_PNG ? 1 : 2, GLIMVIEW_PNG ? "nothing to draw" : noPng},
    };
    for (const auto& c : cases) {
        const RunResult r = View(c.words, c.to);
        const std::string what = ::testing::PrintToString(c.words) + " to " + std::to_string(static_cast<int>(c.to));
        EXPECT_EQ(r.exitCode, c.exitCode) << what;
        EXPECT_EQ(r.signal, c.exitCode == -1 ? SIGPIPE : 0) << what;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << what << ": " << r.err;
        if (c.to == Stdout::File) {
            EXPECT_EQ(r.out, "") << what;
        }
    }
}

// Out of memory, a picture that cannot be drawn says so and exits with 1: no abort.
TEST_F(GlimviewCli, OutOfMemoryIsAMessageAndExitOne) {
    if (!GLIMVIEW_PNG) GTEST_SKIP() << "this glimview is built without libansilove (Debian package libansilove-dev)";
    if (kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
    if (e2e::Emulated()) GTEST_SKIP() << "the limit would hold qemu-user, which reserves more than it";
    std::string tall;
    for (int line = 0; line < 4900; ++line) tall += "@X1FLINE\r\n";
    e2e::ProgramRun run;
    run.program = GLIMVIEW_BIN;
    run.limit = "--as=80000000";
    run.args = {"--version"};
    if (e2e::RunAs(run, env, dir).exitCode != 0) GTEST_SKIP() << "glimview and its libraries do not load in 80 MB";
    run.args = {"--png", Write("TALL.BBS", tall)};
    const RunResult r = e2e::RunAs(run, env, dir);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("glimview: ", 0), 0u) << r.err;
}

// A gigabyte (a sparse file: a line, a gigabyte of NULs on the next, and a last line) goes
// through every text output under a memory limit of about 100 MB, a twentieth of what a copy
// of it would take.
TEST_F(GlimviewCli, AGigabyteInBoundedMemory) {
    if (kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
    if (e2e::Emulated()) GTEST_SKIP() << "the limit would hold qemu-user, which reserves more than it";
    const fs::path file = dir / "HUGE.BBS";
    {
        std::ofstream out(file, std::ios::binary);
        out << "@X1FHELLO\r\n";
    }
    fs::resize_file(file, std::uintmax_t{1} << 30);
    {
        std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(-6, std::ios::end);
        out << "\r\nBYE\r\n";
    }
    ASSERT_EQ(fs::file_size(file), (std::uintmax_t{1} << 30) + 1);
    const struct {
        const char* option;
        std::string shown;  // the exact output, or for the page the text it holds
    } cases[] = {
        {"--plain", "HELLO\n\nBYE\n"},
        {"--ansi", "\x1b[0;97;44mHELLO\x1b[0m\n\n\x1b[0;97;44mBYE\x1b[0m\n"},
        {"--ans", "\x1b[0;1;37;44mHELLO\r\n\r\nBYE\r\n"},
        {"--html", "<pre><span class=\"fF b1\">HELLO\n\nBYE\n</span></pre>"},
    };
    for (const auto& c : cases) {
        e2e::ProgramRun run;
        run.program = GLIMVIEW_BIN;
        run.args = {c.option, file.string()};
        run.limit = "--as=100000000";
        run.timeoutSeconds = 300;
        const RunResult r = e2e::RunAs(run, env, dir);
        EXPECT_EQ(r.exitCode, 0) << c.option << ": " << r.err;
        if (std::string(c.option) == "--html") {
            EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
        } else {
            EXPECT_EQ(r.out, c.shown) << c.option;
        }
    }
}

}  // namespace
