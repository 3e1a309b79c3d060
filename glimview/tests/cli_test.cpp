// The built glimview on a pseudo-terminal, on redirected output and on bad command lines
// and files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "screen_sequences.h"

namespace {

namespace fs = std::filesystem;

// The first line is box drawing in code page 437, the second ends in a space that must survive,
// and the third is the closing 0x01 line, which --ans keeps and the other modes drop. The @X07
// colours no character, so only --ans shows a sequence for it.
const std::string kBulletin = "@X1F\xC9\xCD\xBB@X07\r\n@X05GONE.ZIP \r\n\x01\r\n";

// The -1 stays when no child was started, as when ToClosedPipe gets no pipe. A field stays empty
// when its stream was not captured: OnTerminal never fills err.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string, so callers cannot tell missing from
// empty.
std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Each test gets a directory of its own, which also holds the children's output files. Every run
// truncates those files, so an Outcome carries copies of their contents.
class GlimviewCli : public ::testing::Test {
   protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/glimview-cli-XXXXXX";
        dir = mkdtemp(pattern);
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before a child can read it.
        std::ofstream(dir / "NEWFILES.BBS", std::ios::binary) << kBulletin;
    }
    void TearDown() override { fs::remove_all(dir); }

    // For the child side of a fork only: it replaces the process or ends it, and so never falls
    // back into the test code.
    [[noreturn]] static void Exec(const std::vector<std::string>& words) {
        std::vector<char*> argv;
        std::string program = GLIMVIEW_BIN;
        // A cross build names qemu-user here: glimview runs through it (no binfmt_misc needed).
        const char* emulator = std::getenv("GLIMVIEW_EMULATOR");
        // A null pointer cannot initialise a std::string, so an unset variable becomes "", which
        // then means the same as an empty one: run glimview directly.
        std::string runner = emulator ? emulator : "";
        if (!runner.empty()) argv.push_back(runner.data());
        argv.push_back(program.data());
        // execv wants pointers to writable characters. They point into this copy, so it must not
        // grow once the first pointer is taken.
        std::vector<std::string> copy = words;
        for (std::string& w : copy) argv.push_back(w.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // _exit skips the exit handlers and stdio buffers inherited from the test process, which
        // exit would run and flush a second time. No test expects 127, so a failed start shows up
        // as a wrong exit code.
        _exit(127);
    }

    // The exit code, or minus the number of the signal that ended the child.
    static int ExitCode(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child killed by SIGPIPE (13) gives -13, which cannot be mistaken for an exit code, as
        // those are 0 to 255. The -1000 lies beyond any signal number.
        return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : -1000;
    }

    // Runs glimview with standard input from stdinFrom and output to files (or to stdoutTo).
    Outcome Redirected(const std::vector<std::string>& words, const fs::path& stdinFrom = "/dev/null",
                       const fs::path& stdoutTo = {}) {
        const fs::path out = stdoutTo.empty() ? dir / "out" : stdoutTo, err = dir / "err";
        pid_t pid = fork();
        if (pid == 0) {
            // The files are opened after the fork, so the test's own descriptors stay as they
            // were.
            int in = open(stdinFrom.c_str(), O_RDONLY);
            int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(in, 0);
            dup2(o, 1);
            dup2(e, 2);
            Exec(words);
        }
        Outcome r;
        r.exitCode = ExitCode(pid);
        // A caller's own target is not read back: /dev/full, for one, yields zero bytes without
        // end. The child has been waited for by now, so its files are complete.
        if (stdoutTo.empty()) r.out = Slurp(out);
        r.err = Slurp(err);
        return r;
    }

    // Runs glimview with standard output on a pipe whose reading end is already closed.
    Outcome ToClosedPipe(const std::vector<std::string>& words) {
        const fs::path err = dir / "err";
        int ends[2];
        if (pipe(ends) != 0) return {};
        // Closed before the fork, so that neither process holds a reading end and the child's
        // first write meets a broken pipe.
        close(ends[0]);
        pid_t pid = fork();
        if (pid == 0) {
            // An ignored SIGPIPE would stay ignored across execv; the write would then fail with
            // an error instead of killing glimview, and the expected -SIGPIPE would not come.
            signal(SIGPIPE, SIG_DFL);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(ends[1], 1);
            dup2(e, 2);
            Exec(words);
        }
        close(ends[1]);
        Outcome r;
        r.exitCode = ExitCode(pid);
        r.err = Slurp(err);
        return r;
    }

    // Runs glimview with standard output on a raw pseudo-terminal.
    static Outcome OnTerminal(const std::vector<std::string>& words) {
        // Raw mode turns off output processing. Otherwise the terminal would turn each LF into CR
        // LF and the byte-for-byte comparisons would fail.
        struct termios raw;
        cfmakeraw(&raw);
        int master = -1;
        // The child's standard input, output and error are all the pseudo-terminal, so error
        // messages arrive in out.
        pid_t pid = forkpty(&master, nullptr, &raw, nullptr);
        if (pid == 0) Exec(words);
        Outcome r;
        char buffer[4096];
        // Output is drained before the child is waited for, since a child blocked on a full
        // terminal buffer would never exit. Once the child's side closes, Linux makes read fail
        // rather than return 0, and either ends the loop.
        ssize_t n = 0;
        while ((n = read(master, buffer, sizeof buffer)) > 0) r.out.append(buffer, static_cast<std::size_t>(n));
        close(master);
        r.exitCode = ExitCode(pid);
        return r;
    }

    fs::path dir;
};

TEST_F(GlimviewCli, ColourOnATerminalPlainWhenRedirected) {
    Outcome terminal = OnTerminal({(dir / "NEWFILES.BBS").string()});
    EXPECT_EQ(terminal.exitCode, 0);
    // @X1F is bright white (97) on blue (44), and @X05 is magenta (35) on black (40). Each line
    // resets its colour before the LF.
    EXPECT_EQ(terminal.out, "\x1b[0;97;44m╔═╗\x1b[0m\n\x1b[0;35;40mGONE.ZIP \x1b[0m\n");

    Outcome redirected = Redirected({(dir / "NEWFILES.BBS").string()});
    EXPECT_EQ(redirected.exitCode, 0);
    EXPECT_EQ(redirected.out, "╔═╗\nGONE.ZIP \n");

    Outcome asked = Redirected({"--ansi"}, dir / "NEWFILES.BBS");  // from standard input
    EXPECT_EQ(asked.out, terminal.out);
}

// ANSI art goes out as the bulletin's own bytes, to a file and to a terminal alike.
TEST_F(GlimviewCli, AnsiArtIsWrittenAsBytes) {
    // Here brightness is a separate 1, so @X1F gives 1;37;44 where the colour preview gives 97;44.
    // The unused @X07 gets its sequence too, and the CR LFs stay.
    const std::string art = "\x1b[0;1;37;44m\xC9\xCD\xBB\x1b[0;37;40m\r\n\x1b[0;35;40mGONE.ZIP \r\n\x01\r\n";
    Outcome file = Redirected({"--ans", (dir / "NEWFILES.BBS").string()});
    EXPECT_EQ(file.exitCode, 0);
    EXPECT_EQ(file.out, art);
    EXPECT_EQ(OnTerminal({"--ans", (dir / "NEWFILES.BBS").string()}).out, art);
}

// A file of hostile sequences, shown on a terminal, with --ansi and with --ans: what a
// caller's screen does (colour, cursor moves, erasing) comes through, and nothing else; the
// text around each sequence stays. The second file ends at a Ctrl-Z, with a title set after it.
TEST_F(GlimviewCli, HostileSequencesNeverReachTheOutput) {
    std::string controls = "controls:";
    std::string controlsShown = controls;
    for (int byte = 0; byte < 0x20; ++byte) {
        // Skipped are the four controls that may reach a screen, ESC, which would start a
        // sequence, and Ctrl-Z (0x1a), which would end the shown text early.
        if (byte == '\r' || byte == '\n' || byte == '\t' || byte == '\b' || byte == 0x1b || byte == 0x1a) continue;
        const char letter = static_cast<char>('a' + byte % 26);
        // The letter after each byte proves that only the control is dropped: 0x07 is followed by
        // 'h' (7), 0x1c by 'c' (28 % 26 = 2). The counted constructor keeps the zero byte of the
        // first round.
        controls += std::string(1, static_cast<char>(byte)) + letter;
        controlsShown += letter;
    }
    controls += "\x7f.";
    controlsShown += ".";
    const std::string art = "\x1b[0;1;33;44mcolour\x1b[5Cforward\x1b[K\x1b[2Jerased";
    // The literals break after \x07 because a following 'a' would be read as another hex digit of
    // the escape. The last line has no line end, so each file's tail follows "before-cut"
    // directly.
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
    // Fragments from inside the sequences, none of which occurs in the visible text, so finding
    // one means that part of a sequence leaked.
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
        std::ofstream(dir / "HOSTILE.BBS", std::ios::binary) << f.file;
        const std::string file = (dir / "HOSTILE.BBS").string();
        const struct {
            const char* how;
            Outcome shown;
            std::string lineEnd;
        } outputs[] = {
            {"on a terminal", OnTerminal({file}), "\n"},
            {"--ansi", Redirected({"--ansi", file}), "\n"},
            {"--ans", Redirected({"--ans", file}), "\r\n"},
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
            // The last line has no line end in the input, so the one added by the loop comes off
            // again: one character for "\n", two for "\r\n".
            expected.resize(expected.size() - o.lineEnd.size());
            EXPECT_EQ(text, expected) << what;
        }
    }
}

TEST_F(GlimviewCli, HtmlPageIsTitledWithTheFileName) {
    Outcome page = Redirected({"--html", (dir / "NEWFILES.BBS").string()});
    EXPECT_EQ(page.exitCode, 0);
    EXPECT_NE(page.out.find("<title>NEWFILES.BBS</title>"), std::string::npos);
    // The LF sits inside the span, and </pre> follows at once because the closing 0x01 line is
    // left out.
    EXPECT_NE(page.out.find("<span class=\"f5 b0\">GONE.ZIP \n</span></pre>"), std::string::npos);
}

TEST_F(GlimviewCli, FailuresGoToStandardErrorWithTheirExitCodes) {
    Outcome missing = Redirected({(dir / "MISSING.BBS").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("MISSING.BBS"), std::string::npos);

    Outcome wrong = Redirected({"--colour"});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_NE(wrong.err.find("usage: glimview"), std::string::npos);

    // Every write to /dev/full fails for lack of space. So short an output waits in the stdio
    // buffer, and the failure appears only when glimview flushes it.
    Outcome full = Redirected({(dir / "NEWFILES.BBS").string()}, "/dev/null", "/dev/full");
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_NE(full.err.find("cannot write"), std::string::npos);
}

// The usage text offers --png only where this build draws pictures, on --help and after a
// wrong word alike.
TEST_F(GlimviewCli, UsageOffersPngOnlyWhereItIsDrawn) {
    Outcome help = Redirected({"--help"});
    Outcome wrong = Redirected({"--ansi", "--html"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(wrong.exitCode, 2);
    for (const std::string& said : {help.out, wrong.err}) {
        EXPECT_NE(said.find("usage: glimview [--ansi | --plain | --html | --ans"), std::string::npos) << said;
        // Comparing the two truths fails both ways: when --png is offered but not built in, and
        // when it is built in but not mentioned.
        EXPECT_EQ(said.find("--png") != std::string::npos, GLIMVIEW_PNG != 0) << said;
    }
}

// ANSI art and pictures on a missing or empty file, a full disk, a closed pipe and a terminal. A
// build without libansilove refuses every --png alike.
TEST_F(GlimviewCli, AnsiArtAndPictureFailures) {
    const std::string bulletin = (dir / "NEWFILES.BBS").string(), missing = (dir / "MISSING.BBS").string();
    const std::string empty = (dir / "EMPTY.BBS").string();
    std::ofstream(empty).close();
    const std::string noPng = "--png is not available in this build";
    enum class To { File, DevFull, ClosedPipe, Terminal };
    // Without libansilove, --png is refused with 2 before the input is read, so even a missing
    // file gives noPng. The terminal check also comes before reading, hence 2 in both builds. An
    // empty said matches any text, as a child killed by a signal leaves no message to check.
    const struct {
        std::vector<std::string> words;
        To to;
        int exitCode;  // minus a signal's number
        std::string said;
    } cases[] = {
        {{"--ans", missing}, To::File, 1, "cannot read " + missing},
        {{"--ans", bulletin}, To::DevFull, 1, "cannot write"},
        {{"--ans", bulletin}, To::ClosedPipe, -SIGPIPE, ""},
        {{"--png", missing}, To::File, GLIMVIEW_PNG ? 1 : 2, GLIMVIEW_PNG ? "cannot read " + missing : noPng},
        {{"--png", bulletin}, To::DevFull, GLIMVIEW_PNG ? 1 : 2, GLIMVIEW_PNG ? "cannot write" : noPng},
        {{"--png", bulletin}, To::ClosedPipe, GLIMVIEW_PNG ? -SIGPIPE : 2, GLIMVIEW_PNG ? "" : noPng},
        {{"--png", bulletin}, To::Terminal, 2, GLIMVIEW_PNG ? "which a terminal cannot show" : noPng},
        {{"--png", empty}, To::File, GLIMVIEW_PNG ? 1 : 2, GLIMVIEW_PNG ? "nothing to draw" : noPng},
    };
    for (const auto& c : cases) {
        Outcome r = c.to == To::File       ? Redirected(c.words)
                    : c.to == To::DevFull  ? Redirected(c.words, "/dev/null", "/dev/full")
                    : c.to == To::Terminal ? OnTerminal(c.words)
                                           : ToClosedPipe(c.words);
        const std::string what = ::testing::PrintToString(c.words) + " to " + std::to_string(static_cast<int>(c.to));
        EXPECT_EQ(r.exitCode, c.exitCode) << what;
        // On the terminal the message itself is all there is to see: no picture.
        const std::string& said = c.to == To::Terminal ? r.out : r.err;
        EXPECT_NE(said.find(c.said), std::string::npos) << what << ": " << said;
        // These bytes belong to the signature that opens a PNG file, so finding them would mean
        // picture data among the messages.
        EXPECT_EQ(said.find("PNG\r\n"), std::string::npos) << what;
        if (c.to == To::File) {
            EXPECT_EQ(r.out, "") << what;
        }
    }
}

}  // namespace
