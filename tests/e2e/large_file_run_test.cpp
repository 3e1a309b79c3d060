// Host files past the 2 and 4 GiB marks, made as sparse files so that they take next to no
// disk and are gone with the test's folder. A build with 32-bit file offsets lists such an
// upload as missing (lstat fails) and cannot open such a log.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "harness.h"

namespace e2e {
namespace {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

class LargeFileRun : public HostTest {
   protected:
    // Makes the file `size` bytes of hole followed by `tail`. When this file system cannot
    // hold a sparse file that long, removes what it began and gives the reason to skip.
    static std::string WriteSparse(const fs::path& file, std::uint64_t size, const std::string& tail = "") {
        fs::create_directories(file.parent_path());
        int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return file.string() + ": " + std::strerror(errno);
        const off_t end = static_cast<off_t>(size);
        bool made =
            ftruncate(fd, end) == 0 && pwrite(fd, tail.data(), tail.size(), end) == static_cast<ssize_t>(tail.size());
        const int error = errno;
        struct stat st {};
        fstat(fd, &st);
        close(fd);
        if (made && static_cast<std::uint64_t>(st.st_blocks) * 512 <= 64 * 1024 * 1024) return "";
        fs::remove(file);
        return "this file system cannot hold a sparse file of " + std::to_string(size + tail.size()) + " bytes" +
               (made ? " (it allocates the hole)" : std::string(": ") + std::strerror(error));
    }
};

// An upload of more than 4 GiB (beyond 32 bits of size as well) is on disk: present.
TEST_F(LargeFileRun, AnUploadPast4GiBIsPresent) {
    WriteHost({{"C:\\FILES\\BIG.ZIP", Today()}});
    const std::string cannot = WriteSparse(C() / "FILES" / "BIG.ZIP", 4 * kGiB + 1);
    if (!cannot.empty()) GTEST_SKIP() << cannot;
    RunResult r = RunWords();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, NormalConsole());
    EXPECT_EQ(Bulletin(), "HEADER\r\n" + std::string(35, ' ') + "@X07BIG.ZIP \r\n\r\n" + ZeroStatsTail());
}

// A log past 2 GiB is read to its end: millions of all-zero records (their date's length
// byte is 0, so none is today's), then one of today's whose file is there.
TEST_F(LargeFileRun, ALogPast2GiBIsReadToItsEnd) {
    WriteHost();
    const std::uint64_t zeroRecords = 2 * kGiB / kUploadRecordSize + 1;
    const std::string cannot = WriteSparse(C() / "BBS" / "LOGS" / "UPLOAD.DAT", zeroRecords * kUploadRecordSize,
                                           UploadLogBytes({{"C:\\FILES\\LAST.ZIP", Today()}}));
    if (!cannot.empty()) GTEST_SKIP() << cannot;
    Write("c/FILES/LAST.ZIP", "x");
    RunResult r = RunWords();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, NormalConsole());
    EXPECT_EQ(Bulletin(), "HEADER\r\n" + std::string(35, ' ') + "@X07LAST.ZIP \r\n\r\n" + ZeroStatsTail());
}

}  // namespace
}  // namespace e2e
