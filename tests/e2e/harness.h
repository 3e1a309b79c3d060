// The tests' one harness: runs the built programs (glimlist on host trees written in a
// temporary directory, glimview on its files) as child processes, and hands back what they
// wrote and how they ended.
//
// GLIMLIST_BIN names the program to run (default: the build's own), GLIMLIST_EMULATOR an
// optional program to run it through (a Wine wrapper for the Windows build, qemu-user for a
// cross build), GLIMLIST_LOADER instead the cross target's dynamic loader when this machine
// runs the target's code itself, and GLIMLIST_PATH_STYLE=wine makes HostPath() spell paths as
// Wine sees them (Z:\...) and marks the Windows build.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sample_host/host_writer.h"

namespace e2e {

namespace fs = std::filesystem;

inline const std::string kBanner = "-_-_[Glimmerlog v1.0 - upload bulletin generator]_-_-_-_-_-_-_-_-_-_-_-_-_-_-_\r\n";
inline const std::string kSyntax = "* Syntax: Glimlist.Exe <Node> <Outfile> <Headerfile>\r\n";
inline const std::string kNoSystem = "* SYSTEM enviroment not set!\r\n";
inline const std::string kNoLog = "* No Upload.Dat to process..\r\n";
inline const std::string kProgress = "* Creating glimmerlog bulletin...";
inline const std::string kDone = "Done\r\n";
inline const std::string kTrailer = "@X08      -- Made by Glimlist, the Glimmerlog --\r\n";
inline const std::string kClosing = "\x01\r\n";

// The console line for a header file that cannot be used, naming it as typed.
inline std::string HeaderNotFound(const std::string& name) {
    return "* Specified headerfile (" + name + ") not found, and not used!\r\n";
}

// Where the child's standard output goes.
// BrokenPipe is a pipe whose reading end is closed before the program starts; Pipe one that
// the harness reads to its end (RunAs only).
enum class Stdout { File, DevFull, Closed, Terminal, BrokenPipe, Pipe };

// How a run ended.
struct RunResult {
    int exitCode = -1;  // the exit code, or -1 when a signal ended it
    int signal = 0;     // the signal that ended it, if any
    std::string out;    // everything it wrote on standard output
    std::string err;    // and on standard error, where the run asked for it (RunAs)
};

// A started child, for tests that act on it while it runs.
struct Child {
    pid_t pid = -1;
    fs::path outFile;
};

// The environment for a child: this process's, less SYSTEM and GLIMLIST_DRIVE_*.
std::map<std::string, std::string> BaseEnvironment();

// The program file under test (GLIMLIST_BIN or the build's own).
std::string ProgramFile();

// True when the program runs through an emulator (Wine or qemu-user): the case that counts
// its mappings skips.
bool Emulated();

// True when the program is built for another system than the suite's own (an emulator or a
// loader runs it): this machine's libraries, libfaketime's for one, cannot preload into it.
bool ForeignProgram();

// True when the program file is linked statically (an ELF file with no program interpreter,
// as in the portable archive): no library, libfaketime's or libfiu's, can preload into it.
bool StaticProgram();

// True when the program is glimlist.exe under Wine: terminal, signal and POSIX name cases
// skip. A file without any write permission bit is what Wine shows as read-only, so the
// read-only cases run under it too.
bool UnderWine();

// The path as the program under test spells it (POSIX, or Z:\... under Wine).
std::string HostPath(const fs::path& path);

// Starts glimlist with the words, environment and working directory; stdout to outFile.
Child Start(const std::vector<std::string>& words, const std::map<std::string, std::string>& env, const fs::path& cwd,
            const fs::path& outFile);

// Runs another program (a helper, through the same emulator) with the arguments in cwd;
// its standard output goes to a file. For what glimlist's own word list cannot express.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env, const fs::path& cwd);

// The glimlist-refresh beside the program under test (glimlist-refresh.exe beside glimlist.exe).
std::string RefreshProgramFile();

// Runs glimlist or glimlist-refresh (the program file given) as the user nobody through
// setpriv, from copies of both in a folder every user may enter: a build in a private home
// cannot be started by nobody where it is. For the cases of another user's host files.
RunResult RunAsNobody(const std::string& program, const std::vector<std::string>& words,
                      const std::map<std::string, std::string>& env, const fs::path& cwd);

// Starts glimlist or glimlist-refresh as RunAsNobody runs it; its standard output and
// standard error both go to outFile.
Child StartAsNobody(const std::string& program, const std::vector<std::string>& words,
                    const std::map<std::string, std::string>& env, const fs::path& cwd, const fs::path& outFile);

// Whether this machine's own glimlist may be run as nobody here: as root, with setpriv.
bool CanRunAsNobody();

// Opens the test folder to every user (0777) and gives everything beneath tree (the test
// folder or a folder in it) to nobody, user and group, but for keptByRoot: root's own, its
// group nobody's or, where groupKeptToo, root's as well. Gives the first failure, or "".
std::string GiveToNobody(const fs::path& testFolder, const fs::path& tree, const fs::path& keptByRoot,
                         bool groupKeptToo = false);

// Starts another program (through the same emulator) with the arguments in cwd; its standard
// output and standard error both go to outFile.
Child StartOther(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env, const fs::path& cwd, const fs::path& outFile);

// Runs another program to its end as StartOther starts it (killed after timeoutSeconds).
RunResult RunOther(const std::string& program, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env, const fs::path& cwd, int timeoutSeconds = 120);

// libfaketime from Debian's faketime package, wherever the multiarch directory is ("" if none).
std::string FakeTimeLibrary();

// Runs glimlist (through its emulator or loader, if any) with the words under this machine's
// /usr/bin/prlimit and the limit, "--nofile=4" say.
RunResult RunLimited(const std::string& limit, const std::vector<std::string>& words,
                     const std::map<std::string, std::string>& env, const fs::path& cwd);

// A run of any program of the build (glimview, glimlist, a helper) as the test wants it.
struct ProgramRun {
    std::string program;               // the program file, run through the emulator or loader, if any
    std::vector<std::string> args;     // the words after its name
    fs::path stdinFrom = "/dev/null";  // the file its standard input reads
    Stdout stdoutTo = Stdout::File;    // where its standard output goes
    bool stdinOnTerminal = false;      // with Stdout::Terminal: standard input on that terminal too
    std::string limit;                 // a /usr/bin/prlimit limit ("--as=100000000"), or none
    int timeoutSeconds = 120;          // then it is killed and the test fails
};

// Runs the program as asked with the environment in cwd to its end: its exit code or signal,
// and what it wrote on standard output (a file or a terminal) and standard error.
RunResult RunAs(const ProgramRun& run, const std::map<std::string, std::string>& env, const fs::path& cwd);

// Waits until the file exists (a sign of how far a started child has got); false on timeout.
bool WaitForFile(const fs::path& file, int timeoutSeconds = 30);

// A started child whose standard output is a fresh pseudo-terminal, and what it has shown.
struct TerminalChild {
    pid_t pid = -1;   // -1 when no terminal could be had
    int master = -1;  // the terminal's other end, for reading what the child shows
    std::string out;
};

// Starts glimlist with its standard output (and controlling terminal) on a raw pseudo-terminal.
TerminalChild StartOnTerminal(const std::vector<std::string>& words, const std::map<std::string, std::string>& env,
                              const fs::path& cwd);

// Reads what the child shows until it holds text (all of it when text is empty), or the
// terminal closes, or nothing comes for timeoutMs; false unless text was seen.
bool ReadTerminal(TerminalChild& child, const std::string& text, int timeoutMs);

// Waits for a started child (at most timeoutSeconds, then kills it) and collects its output.
RunResult Wait(const Child& child, int timeoutSeconds = 120);

// Runs glimlist to its end with standard output sent as asked.
RunResult Run(const std::vector<std::string>& words, const std::map<std::string, std::string>& env, const fs::path& cwd,
              Stdout mode = Stdout::File);

// The bytes of a file ("" when it cannot be read); exists says whether it could.
std::string ReadAll(const fs::path& file, bool* exists = nullptr);

// A host tree in a fresh temporary directory: drive C is root/c, SYSTEM is C:\BBS, the
// log directory C:\BBS\LOGS and the statistics directory C:\BBS\STATS.
class HostTest : public ::testing::Test {
   protected:
    void SetUp() override;
    void TearDown() override;

    fs::path root;
    std::map<std::string, std::string> env;  // SYSTEM and GLIMLIST_DRIVE_C set

    fs::path C() const { return root / "c"; }
    // Writes Config.<node> (as CONFIG.<node>) holding the two directories.
    void WriteConfig(const std::string& node = "1", const std::string& uploadDir = "C:\\BBS\\LOGS",
                     const std::string& statsDir = "C:\\BBS\\STATS");
    // Writes the upload log with the records and any bytes after them.
    void WriteLog(const std::vector<HostUpload>& uploads, const std::string& tail = "");
    // Writes Bbs<node>.Dat (as BBS<node>.DAT) with the counters.
    void WriteStats(const NodeStatsRecord& stats = {}, const std::string& node = "1");
    // Writes a file under root.
    void Write(const fs::path& relative, const std::string& bytes);
    // A whole normal host: configuration, the log, zero statistics and HEADER.TXT.
    void WriteHost(const std::vector<HostUpload>& uploads = {}, const std::string& header = "HEADER\r\n");
    // Runs glimlist in root with the words (default node 1, BULLETIN.TXT, HEADER.TXT).
    RunResult RunWords(const std::vector<std::string>& words = {"1", "BULLETIN.TXT", "HEADER.TXT"},
                       Stdout mode = Stdout::File);
    // The bulletin's bytes; exists says whether the file is there.
    std::string Bulletin(bool* exists = nullptr) const { return ReadAll(root / "BULLETIN.TXT", exists); }
    std::string Today() const { return TodayForHost(); }
};

// The console of a normal run that ends in "Done" (no headerfile message).
inline std::string NormalConsole() { return kBanner + kProgress + kDone; }

// The bulletin's end for all-zero statistics on node 1.
std::string ZeroStatsTail(const std::string& node = "1");

}  // namespace e2e
