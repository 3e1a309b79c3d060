// Named faults of the machine glimlist runs on: a full disk under the bulletin, a console
// that cannot be written, no free file handle, a host that appends to its log while the run
// waits, and user breaks at random moments of a long run.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "host_snapshot.h"

namespace e2e {
namespace {

const std::vector<std::string> kWords = {"1", "BULLETIN.TXT", "HEADER.TXT"};

std::string Entries(const std::vector<std::string>& names, const char* colour = "@X05") {
    std::string line;
    for (const std::string& name : names) line += colour + name + " ";
    return line;
}

class NamedFault : public HostTest {
   protected:
    std::map<std::string, std::string> HostFiles() const { return FilesUnder(C(), {root / "HEADER.TXT"}); }
};

// A bulletin on a disk that fills up: the write that finds the disk full ends the run with
// 101 at its site. A small bulletin is written out at the close, after the progress text;
// a header larger than the disk fails while it is copied, before it.
TEST_F(NamedFault, ABulletinOnAFullDiskEndsWith101) {
    WriteHost({{"C:\\FILES\\A.ZIP", Today()}});
    std::string hugeHeader;
    for (int i = 0; i < 3000; ++i) hugeHeader += std::string(100, 'h') + "\r\n";
    const fs::path disk = root / "full";
    fs::create_directories(disk);
    // /dev/full cannot stand in for the disk: glimlist refuses a device as the bulletin with 5.
    if (geteuid() != 0 || mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=128k") != 0)
        GTEST_SKIP() << "mounting a 128 KB tmpfs needs root (run the suite as root for this case)";
    struct Unmount {  // also when an assertion ends the test early
        const fs::path& at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk};
    {  // fill it to the last block
        std::string block(4096, 'x');
        FILE* filler = std::fopen((disk / "FILLER").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
        }
        std::fclose(filler);
    }
    const std::string output = (disk / "BULLETIN.TXT").string();
    struct Case {
        const char* name;
        std::string header;
        std::string console;
    };
    const Case cases[] = {
        {"small bulletin, full at the close", "HEADER\r\n",
         kBanner + kProgress + "Runtime error 101 at 0005:0090.\r\n"},
        {"header larger than the disk", hugeHeader, kBanner + "Runtime error 101 at 0005:0050.\r\n"},
    };
    for (const Case& c : cases) {
        Write("HEADER.TXT", c.header);
        auto before = HostFiles();
        RunResult r = RunWords({"1", output, "HEADER.TXT"});
        EXPECT_EQ(r.exitCode, 101) << c.name;
        EXPECT_EQ(r.out, c.console) << c.name;
        EXPECT_EQ(ChangedFiles(before, HostFiles()), "") << c.name;
        // What reached the disk is the beginning of the bulletin, nothing else.
        std::string written = ReadAll(output);
        EXPECT_EQ(written, c.header.substr(0, written.size())) << c.name;
        fs::remove(output);
    }
}

// Standard output closed or on a full device: the banner's write fails, the run ends with
// that write's error before anything is created, and no console text lands in a host file
// (a closed descriptor 1 must not be handed to the first file opened).
TEST_F(NamedFault, AConsoleThatCannotBeWrittenTouchesNothing) {
    WriteHost({{"C:\\FILES\\A.ZIP", Today()}});
    auto before = HostFiles();
    for (auto [mode, code] : {std::pair{Stdout::Closed, 6}, std::pair{Stdout::DevFull, 101}}) {
        RunResult r = RunWords(kWords, mode);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitCode, code);
        EXPECT_FALSE(fs::exists(root / "BULLETIN.TXT")) << "exit " << code;
        EXPECT_EQ(ChangedFiles(before, HostFiles()), "") << "exit " << code;
    }
}

// No free file handle: each open that finds none ends the run with 4 at its own site, but
// the header's, which the run goes on without.
TEST_F(NamedFault, NoFreeFileHandleEndsWith4) {
    if (UnderWine()) GTEST_SKIP() << "POSIX resource limits";
    WriteHost({{"C:\\FILES\\A.ZIP", Today()}});
    const std::string missing = HeaderNotFound("HEADER.TXT");
    struct Case {
        int handles;  // descriptors the process may hold: 0 to 2 are the standard ones, and
                      // the loader needs one more to start the program at all
        std::string console;
    };
    const Case cases[] = {
        {4, kBanner + "Runtime error 004 at 0005:0010.\r\n"},  // Config.1 and the log fit, the bulletin not
        {5, kBanner + missing + kProgress + "Runtime error 004 at 0004:0010.\r\n"},  // then the header and Bbs1.Dat
    };
    auto before = HostFiles();
    for (const Case& c : cases) {
        RunResult r = RunLimited("--nofile=" + std::to_string(c.handles), kWords, env, root);
        EXPECT_EQ(r.exitCode, 4) << c.handles << " handles";
        EXPECT_EQ(r.out, c.console) << c.handles << " handles";
        EXPECT_EQ(ChangedFiles(before, HostFiles()), "");
    }
}

// The host appends uploads while the run waits on its header (a FIFO): the log's end is
// measured when the listing reaches it, so the new records are listed too.
TEST_F(NamedFault, RecordsAppendedWhileTheRunWaitsAreListed) {
    WriteConfig();
    WriteStats();
    WriteLog({{"C:\\FILES\\A.ZIP", Today()}, {"C:\\FILES\\OLD.ZIP", "01-01-90"}});
    // A header of 256 MiB of zeros without a line end (a sparse file): the run spends about a
    // second copying it, after it has opened the log and created the bulletin.
    Write("HEADER.TXT", "");
    fs::resize_file(root / "HEADER.TXT", std::uintmax_t{256} << 20);
    Child child = Start(kWords, env, root, root / ".stdout");
    ASSERT_TRUE(WaitForFile(root / "BULLETIN.TXT")) << "the run never reached the header";
    {
        std::string more = UploadLogBytes({{"C:\\FILES\\B.ZIP", Today()}, {"C:\\FILES\\C.ZIP", Today()}});
        FILE* log = std::fopen((C() / "BBS" / "LOGS" / "UPLOAD.DAT").c_str(), "ab");
        ASSERT_NE(log, nullptr);
        std::fwrite(more.data(), 1, more.size(), log);
        std::fclose(log);
    }
    RunResult r = Wait(child, 120);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, NormalConsole());
    const std::string line = Entries({"A.ZIP", "B.ZIP", "C.ZIP"});  // 18 visible: 30 spaces on 79
    EXPECT_EQ(Bulletin(), std::string(255, '\0') + "\r\n" + std::string(30, ' ') + line + "\r\n\r\n" + ZeroStatsTail());
}

// User breaks at random moments of a long run, from the banner on: each ends the run at
// once with 255 and no report, the console holding only text of a normal run, the bulletin
// only the beginning of a complete one, and the host's files as they were.
TEST_F(NamedFault, UserBreaksAtRandomMomentsEndWith255) {
    if (UnderWine()) GTEST_SKIP() << "POSIX signals";
    // Long enough that a break a busy machine delays still comes before the end; an emulator
    // makes the run long enough by itself.
    const int records = Emulated() ? 40000 : 160000;
    std::vector<HostUpload> uploads;
    for (int i = 0; i < records; ++i) {
        uploads.push_back({"C:\\FILES\\F" + std::to_string(i % 500) + ".ZIP", i % 3 ? Today() : "01-01-90"});
    }
    WriteHost(uploads, std::string(200000, 'h') + "\r\n");
    for (int i = 0; i < 500; i += 7) Write("c/FILES/F" + std::to_string(i) + ".ZIP", "x");
    RunResult normal = RunWords(kWords, Stdout::Terminal);
    ASSERT_EQ(normal.exitCode, 0);
    const std::string complete = Bulletin();
    auto before = HostFiles();

    // How long the run goes on after its banner shows, at the quickest of three: a run timed
    // while the machine is busy would put most breaks past the end of the quicker ones.
    auto length = std::chrono::microseconds::max();
    for (int run = 0; run < 3; ++run) {
        TerminalChild child = StartOnTerminal(kWords, env, root);
        ASSERT_TRUE(ReadTerminal(child, kBanner, 30000)) << "no banner";
        auto shown = std::chrono::steady_clock::now();
        ReadTerminal(child, "", 30000);
        close(child.master);
        int status = 0;
        waitpid(child.pid, &status, 0);
        length = std::min(
            length, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - shown));
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        ASSERT_EQ(WEXITSTATUS(status), 0);
    }

    std::mt19937 random(static_cast<unsigned>(::testing::UnitTest::GetInstance()->random_seed()) + 7u);
    // The moments are counted from the banner, like the length, so the first half of it keeps
    // them inside the run however long the program takes to start (ASan, a busy machine). A
    // run that ends before its break shows the run is quicker than that, and the length
    // shrinks to it.
    long longest = static_cast<long>(length.count());
    int broken = 0;
    for (int round = 0; round < 40; ++round) {
        fs::remove(root / "BULLETIN.TXT");
        TerminalChild child = StartOnTerminal(kWords, env, root);
        ASSERT_TRUE(ReadTerminal(child, kBanner, 30000)) << "no banner";
        long delay = std::uniform_int_distribution<long>(0, longest / 2)(random);
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        if (child.pid > 0) kill(child.pid, SIGINT);  // never -1, which would signal every process
        ReadTerminal(child, "", 30000);
        close(child.master);
        int status = 0;
        waitpid(child.pid, &status, 0);
        SCOPED_TRACE("break after " + std::to_string(delay) + " us");
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        int code = WEXITSTATUS(status);
        if (code == 0) {
            EXPECT_EQ(child.out, NormalConsole()) << "a run the break came too late for ends normally";
        } else {
            EXPECT_EQ(code, 255);
        }
        broken += code == 255;
        if (code == 0) longest = std::min(longest, delay);
        EXPECT_EQ(child.out.find("Runtime error"), std::string::npos) << child.out;
        EXPECT_EQ(child.out, NormalConsole().substr(0, child.out.size()));
        std::string bulletin = Bulletin();
        EXPECT_EQ(bulletin, complete.substr(0, bulletin.size()));
        EXPECT_EQ(ChangedFiles(before, HostFiles()), "");
    }
    EXPECT_GE(broken, 20) << "most breaks should come before the run ends";
}

}  // namespace
}  // namespace e2e
