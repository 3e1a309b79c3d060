// The host's upload log swapped between a copy glimlist may open and a read-only one while
// glimlist runs: the file it reads is the file it judged, whatever was at the name before.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "harness.h"

namespace e2e {
namespace {

class HostFileSwapRun : public HostTest {};

// An open asking for read and write access refuses the read-only copy whenever it finds it:
// each of many runs either reads the writable copy or finds no log, and none reads the
// read-only one, however the swaps fall between its checks and its open.
TEST_F(HostFileSwapRun, AReadOnlyLogSwappedInIsNeverRead) {
    if (Emulated()) GTEST_SKIP() << "a thousand runs through an emulator take minutes";
    WriteHost();
    const fs::path logs = C() / "BBS" / "LOGS";
    WriteLog({{"C:\\FILES\\WRITABLE.ZIP", Today()}});
    fs::rename(logs / "UPLOAD.DAT", logs / "WRITABLE.DAT");
    WriteLog({{"C:\\FILES\\READONLY.ZIP", Today()}});
    fs::rename(logs / "UPLOAD.DAT", logs / "READONLY.DAT");
    fs::permissions(logs / "READONLY.DAT", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Each copy is linked in under a name of its own and renamed over the log: the log's name
    // always leads to one whole copy or the other.
    std::atomic<bool> swapping{true};
    std::atomic<long> swaps{0};
    std::thread swapper([&] {
        const fs::path copies[] = {logs / "WRITABLE.DAT", logs / "READONLY.DAT"};
        const fs::path next = logs / "NEXT.DAT";
        for (long n = 0; swapping; ++n) {
            if (link(copies[n % 2].c_str(), next.c_str()) == 0 &&
                std::rename(next.c_str(), (logs / "UPLOAD.DAT").c_str()) == 0) {
                ++swaps;
            }
        }
    });
    const int runs = 1000;
    int readOnlyRead = 0, writableRead = 0, noLog = 0;
    std::string firstOther;
    for (int run = 0; run < runs; ++run) {
        fs::remove(root / "BULLETIN.TXT");
        RunResult r = RunWords();
        const std::string bulletin = Bulletin();
        if (bulletin.find("READONLY.ZIP") != std::string::npos) {
            ++readOnlyRead;
        } else if (r.exitCode == 0 && bulletin.find("WRITABLE.ZIP") != std::string::npos) {
            ++writableRead;
        } else if (r.exitCode == 0 && r.out == kBanner + kNoLog && !fs::exists(root / "BULLETIN.TXT")) {
            ++noLog;
        } else if (firstOther.empty()) {
            firstOther = r.out;
        }
    }
    swapping = false;
    swapper.join();
    EXPECT_GT(swaps.load(), 0);
    EXPECT_EQ(readOnlyRead, 0) << "of " << runs << " runs (" << writableRead << " read the writable copy)";
    EXPECT_EQ(writableRead + noLog, runs) << "another outcome, the first: " << firstOther;
}

}  // namespace
}  // namespace e2e
