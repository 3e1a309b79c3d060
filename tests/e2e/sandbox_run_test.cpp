// glimlist under a sandbox that refuses opens for writing outside the folders it names
// (Landlock): the host's files it may not open for writing are refused as the open asking
// for read and write access would be refused, although glimlist opens them for reading only.
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "harness.h"

#if __has_include(<linux/landlock.h>)
#include <linux/landlock.h>
#endif

namespace e2e {
namespace {

#ifdef LANDLOCK_ACCESS_FS_WRITE_FILE
// True when this kernel enforces Landlock rule sets.
bool LandlockEnforced() {
    return syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) > 0;
}

// In a child about to run a program: only the files and folders given (and what is beneath
// them) may be opened for writing from now on. Gives false when the rule set cannot be made.
bool AllowWritesOnlyIn(const std::vector<fs::path>& writable) {
    landlock_ruleset_attr attr = {};
    attr.handled_access_fs = LANDLOCK_ACCESS_FS_WRITE_FILE;
    const int ruleset = static_cast<int>(syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0));
    if (ruleset < 0) return false;
    for (const fs::path& path : writable) {
        landlock_path_beneath_attr rule = {};
        rule.allowed_access = LANDLOCK_ACCESS_FS_WRITE_FILE;
        rule.parent_fd = open(path.c_str(), O_PATH | O_CLOEXEC);
        if (rule.parent_fd < 0 || syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) != 0) {
            return false;
        }
        close(rule.parent_fd);
    }
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
}
#endif

class SandboxRun : public HostTest {
   protected:
    // Runs the program (glimlist or glimlist-refresh) with the words, node 1's bulletin
    // OUT\BULLETIN.TXT by default, in root under a sandbox that lets it write only the files and
    // folders given; its console (and report) and exit code come back.
    RunResult RunSandboxed(const std::vector<fs::path>& writable, const std::string& program = ProgramFile(),
                           const std::string& bulletin = "OUT\\BULLETIN.TXT") {
        RunResult r;
#ifdef LANDLOCK_ACCESS_FS_WRITE_FILE
        const fs::path out = root / "console.txt";
        std::vector<std::string> words = {program, "1", bulletin, "HEADER.TXT"};
        std::vector<std::string> settings;
        for (const auto& [name, value] : env) settings.push_back(name + "=" + value);
        std::vector<char*> argv, envp;
        for (std::string& word : words) argv.push_back(word.data());
        for (std::string& setting : settings) envp.push_back(setting.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0 || chdir(root.c_str()) != 0 ||
                !AllowWritesOnlyIn(writable)) {
                _exit(120);
            }
            execve(program.c_str(), argv.data(), envp.data());
            _exit(121);
        }
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid) << std::strerror(errno);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadAll(out);
#else
        (void)writable, (void)program, (void)bulletin;
#endif
        return r;
    }
};

// Each of the host's files that the sandbox keeps from being opened for writing is refused as
// glimlist refuses one it may not write: 005 for the configuration and the statistics, no
// log for the log; with all three open to writing, the run is a normal one.
TEST_F(SandboxRun, AHostFileTheSandboxKeepsFromWritingIsRefused) {
#ifndef LANDLOCK_ACCESS_FS_WRITE_FILE
    GTEST_SKIP() << "built without the kernel's Landlock header";
#else
    if (ForeignProgram() || !LandlockEnforced()) GTEST_SKIP() << "needs this machine's glimlist and Landlock";
    WriteHost({{"C:\\FILES\\A.ZIP", Today()}});
    fs::create_directories(root / "OUT");
    const fs::path config = C() / "BBS" / "CONFIG.1", log = C() / "BBS" / "LOGS" / "UPLOAD.DAT",
                   stats = C() / "BBS" / "STATS" / "BBS1.DAT";
    struct Case {
        const char* what;
        std::vector<fs::path> writable;  // besides OUT, where the bulletin goes
        std::string console;
        int exitCode;
    };
    const Case cases[] = {
        {"all three", {config, log, stats}, NormalConsole(), 0},
        {"all but the configuration", {log, stats}, kBanner + "Runtime error 005 at 0002:0020.\r\n", 5},
        {"all but the upload log", {config, stats}, kBanner + kNoLog, 0},
        {"all but the statistics", {config, log}, kBanner + kProgress + "Runtime error 005 at 0004:0010.\r\n", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<fs::path> writable = c.writable;
        writable.push_back(root / "OUT");
        RunResult r = RunSandboxed(writable);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        EXPECT_EQ(r.out, c.console);
    }
#endif
}

// The refresh under the same sandbox, with a log it keeps from writing: glimlist finds no log,
// and the refresh, asking as glimlist's open asks, says why and ends with 1 instead of leaving
// the bulletin stale without a word.
TEST_F(SandboxRun, TheRefreshSaysTheSandboxRefusesTheLog) {
#ifndef LANDLOCK_ACCESS_FS_WRITE_FILE
    GTEST_SKIP() << "built without the kernel's Landlock header";
#else
    if (ForeignProgram() || !LandlockEnforced() || !fs::exists(RefreshProgramFile())) {
        GTEST_SKIP() << "needs this machine's glimlist-refresh and Landlock";
    }
    WriteHost({{"C:\\FILES\\A.ZIP", Today()}});
    const fs::path gen = C() / "BBS" / "GEN";
    fs::create_directories(gen);
    const fs::path log = C() / "BBS" / "LOGS" / "UPLOAD.DAT";
    RunResult r = RunSandboxed({gen, C() / "BBS" / "CONFIG.1", C() / "BBS" / "STATS" / "BBS1.DAT"},
                               RefreshProgramFile(), "C:\\BBS\\GEN\\NEWFILES.BBS");
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("* glimlist made no bulletin: the upload log " + HostPath(log) +
                         " is there, but glimlist cannot open it: the system refuses this user read and write "
                         "access, and glimlist asks for read and write access; " +
                         HostPath(gen / "NEWFILES.BBS") + " is left as it is"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(fs::exists(gen / "NEWFILES.BBS"));
#endif
}

}  // namespace
}  // namespace e2e
