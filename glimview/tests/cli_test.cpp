// The built glimview on a pseudo-terminal, on redirected output and on bad command lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kBulletin = "@X1F\xC9\xCD\xBB@X07\r\n@X05GONE.ZIP \r\n\x01\r\n";

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

class GlimviewCli : public ::testing::Test {
   protected:
    void SetUp() override {
        char pattern[] = "/tmp/glimview-cli-XXXXXX";
        dir = mkdtemp(pattern);
        std::ofstream(dir / "NEWFILES.BBS", std::ios::binary) << kBulletin;
    }
    void TearDown() override { fs::remove_all(dir); }

    [[noreturn]] static void Exec(const std::vector<std::string>& words) {
        std::vector<char*> argv;
        std::string program = GLIMVIEW_BIN;
        argv.push_back(program.data());
        std::vector<std::string> copy = words;
        for (std::string& w : copy) argv.push_back(w.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }

    static int ExitCode(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Runs glimview with standard input from stdinFrom and output to files (or to stdoutTo).
    Outcome Redirected(const std::vector<std::string>& words, const fs::path& stdinFrom = "/dev/null",
                       const fs::path& stdoutTo = {}) {
        const fs::path out = stdoutTo.empty() ? dir / "out" : stdoutTo, err = dir / "err";
        pid_t pid = fork();
        if (pid == 0) {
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
        if (stdoutTo.empty()) r.out = Slurp(out);
        r.err = Slurp(err);
        return r;
    }

    // Runs glimview with standard output on a raw pseudo-terminal.
    static Outcome OnTerminal(const std::vector<std::string>& words) {
        struct termios raw;
        cfmakeraw(&raw);
        int master = -1;
        pid_t pid = forkpty(&master, nullptr, &raw, nullptr);
        if (pid == 0) Exec(words);
        Outcome r;
        char buffer[4096];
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
    EXPECT_EQ(terminal.out, "\x1b[0;97;44m╔═╗\x1b[0m\n\x1b[0;35;40mGONE.ZIP \x1b[0m\n");

    Outcome redirected = Redirected({(dir / "NEWFILES.BBS").string()});
    EXPECT_EQ(redirected.exitCode, 0);
    EXPECT_EQ(redirected.out, "╔═╗\nGONE.ZIP \n");

    Outcome asked = Redirected({"--ansi"}, dir / "NEWFILES.BBS");  // from standard input
    EXPECT_EQ(asked.out, terminal.out);
}

TEST_F(GlimviewCli, HtmlPageIsTitledWithTheFileName) {
    Outcome page = Redirected({"--html", (dir / "NEWFILES.BBS").string()});
    EXPECT_EQ(page.exitCode, 0);
    EXPECT_NE(page.out.find("<title>NEWFILES.BBS</title>"), std::string::npos);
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

    Outcome full = Redirected({(dir / "NEWFILES.BBS").string()}, "/dev/null", "/dev/full");
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_NE(full.err.find("cannot write"), std::string::npos);
}

}  // namespace
