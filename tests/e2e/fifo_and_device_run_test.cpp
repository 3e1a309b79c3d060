// glimlist never waits on a name: a FIFO or a device in place of any file it opens is
// answered at once, each as its own kind of failure.
#include <sys/stat.h>

#include "harness.h"

namespace e2e {
namespace {

class SpecialFilesRun : public HostTest {};

// How long a run may take before it counts as hanging.
constexpr int kAtOnceSeconds = 20;

// Table-driven: each round lays out a fresh set of host files, swaps one for a FIFO or names a
// device in its place, and compares exit code and console output. The 20 s limit is enforced by
// the harness, which kills a run that overstays and records a failure.
TEST_F(SpecialFilesRun, AFifoOrADeviceInPlaceOfAFileIsAnsweredAtOnce) {
    struct Case {
        const char* what;
        // An empty path means the case relies on a device named in words, so no FIFO is made,
        // checked or removed.
        fs::path fifo;  // made a FIFO under root, or nothing
        std::vector<std::string> words;
        std::string console;
        int exitCode;
    };
    const std::string header = HeaderNotFound("FIFO");
    std::vector<Case> cases = {
        {"bulletin", "FIFO", {"1", "FIFO", "HEADER.TXT"}, kBanner + "Runtime error 005 at 0005:0010.\r\n", 5},
        {"header", "FIFO", {"1", "BULLETIN.TXT", "FIFO"}, kBanner + header + kProgress + kDone, 0},
        {"upload log", "c/BBS/LOGS/UPLOAD.DAT", {"1", "BULLETIN.TXT", "HEADER.TXT"}, kBanner + kNoLog, 0},
        {"configuration",
         "c/BBS/CONFIG.1",
         {"1", "BULLETIN.TXT", "HEADER.TXT"},
         kBanner + "Runtime error 005 at 0002:0020.\r\n",
         5},
        {"statistics",
         "c/BBS/STATS/BBS1.DAT",
         {"1", "BULLETIN.TXT", "HEADER.TXT"},
         kBanner + kProgress + "Runtime error 005 at 0004:0010.\r\n",
         5},
    };
    // Device names depend on the platform: NUL is one under Wine, while the /dev paths are for a
    // POSIX run.
    if (UnderWine()) {
        cases.push_back({"NUL as the bulletin",
                         "",
                         {"1", "NUL", "HEADER.TXT"},
                         kBanner + "Runtime error 005 at 0005:0010.\r\n",
                         5});
    } else {
        cases.push_back({"/dev/zero as the header",
                         "",
                         {"1", "BULLETIN.TXT", "/dev/zero"},
                         kBanner + HeaderNotFound("/dev/zero") + kProgress + kDone,
                         0});
        cases.push_back({"/dev/null as the bulletin",
                         "",
                         {"1", "/dev/null", "HEADER.TXT"},
                         kBanner + "Runtime error 005 at 0005:0010.\r\n",
                         5});
    }
    for (const Case& c : cases) {
        WriteHost();
        // WriteHost does not touch the bulletin, so the one left by an earlier round has to go or
        // it could pass for this round's output.
        fs::remove(root / "BULLETIN.TXT");
        if (!c.fifo.empty()) {
            // mkfifo fails with EEXIST when the name is taken, and WriteHost has just written the
            // log, configuration and statistics files.
            fs::remove(root / c.fifo);
            ASSERT_EQ(mkfifo((root / c.fifo).c_str(), 0644), 0) << c.what;
        }
        RunResult r = RunOther(ProgramFile(), c.words, env, root, kAtOnceSeconds);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what;
        EXPECT_EQ(r.out, c.console) << c.what;
        // Exit code 0 alone does not mean a bulletin was written: the upload log case also ends
        // with 0 but stops at kNoLog. That leaves the two header cases, whose bulletin starts with
        // a line of 39 spaces.
        if (c.exitCode == 0 && c.console != kBanner + kNoLog) {
            EXPECT_EQ(Bulletin(), std::string(39, ' ') + "\r\n\r\n" + ZeroStatsTail()) << c.what;
        }
        if (!c.fifo.empty()) {
            EXPECT_TRUE(fs::is_fifo(root / c.fifo)) << c.what << ": the FIFO is gone";
            // The next WriteHost writes to these same paths, and an ordinary open of a FIFO for
            // writing blocks until a reader comes.
            fs::remove(root / c.fifo);
        }
    }
}

}  // namespace
}  // namespace e2e
