// The lock and the staging folder on POSIX systems, where anyone who may write the bulletin's
// folder can remove or rename what is in it: a lock file replaced while it was waited for is
// taken again, and glimlist's name for the staging bulletin leads into the folder however it
// is renamed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "fork_probe.h"
#include "refresh/bulletin_lock.h"
#include "refresh/staging.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// True when the descriptor and the name lead to one file.
bool Same(std::intptr_t fd, const fs::path& name) {
    struct stat a, b;
    return fstat(static_cast<int>(fd), &a) == 0 && stat(name.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// True when the process has the file open.
bool HasOpen(pid_t pid, const struct stat& file) {
    std::error_code error;
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end; !error && it != end;
         it.increment(error)) {
        struct stat st;
        if (stat(it->path().c_str(), &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino) return true;
    }
    return false;
}

// A lock file that a cleaner removed and another made at its name while a refresh waited for
// the old one's lock: once it has that lock, the refresh takes the lock of the one there now,
// so that a refresh that came later and locked the new file cannot run beside it.
TEST(StagingPosix, ALockFileReplacedWhileItWasWaitedForIsTakenAgainWhereTheNameLeadsNow) {
    if (!ForkedChildRuns()) GTEST_SKIP() << "a forked child of this process does not run here (qemu-user)";
    ScratchFolder scratch("glimlock-");
    const fs::path lock = scratch.path / "NEWS.lck";
    std::ofstream(lock).close();
    const int holder = open(lock.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    struct stat old;
    ASSERT_EQ(fstat(holder, &old), 0);
    // The refresh, a process of its own: 0 when it holds the lock of the file at the name and
    // nobody else can take it, 1 when it holds another, 2 when it has none. It says on a pipe
    // when the descriptor it was born with is closed: from then on an open of the old file in
    // it is the refresh's own.
    int closed[2];
    ASSERT_EQ(pipe(closed), 0);
    const pid_t refresh = fork();
    ASSERT_GE(refresh, 0);
    if (refresh == 0) {
        close(holder);  // the lock stays this test's
        if (write(closed[1], "c", 1) != 1) _exit(3);
        os::NameResolver names;
        Staging waiting;
        if (LockBulletin(names, scratch.Dos("NEWS.lck"), waiting) != 0) _exit(2);
        const int other = open(lock.c_str(), O_RDONLY | O_CLOEXEC);
        _exit(Same(waiting.lock, lock) && other >= 0 && flock(other, LOCK_EX | LOCK_NB) != 0 ? 0 : 1);
    }
    close(closed[1]);
    char said = 0;
    const bool told = read(closed[0], &said, 1) == 1;
    close(closed[0]);
    ASSERT_TRUE(told) << "the refresh ended before it closed the descriptor it was born with";
    int status = -1;
    pid_t ended = 0;
    while (!HasOpen(refresh, old) && (ended = waitpid(refresh, &status, WNOHANG)) == 0) std::this_thread::yield();
    ASSERT_EQ(ended, 0) << "the refresh ended before it waited for the lock, with status " << status;
    ASSERT_TRUE(fs::remove(lock));
    std::ofstream(lock).close();
    close(holder);  // the old file's lock let go: the refresh takes it, then finds it replaced
    ASSERT_EQ(waitpid(refresh, &status, 0), refresh);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// On a read-only file system a lock file that is there is locked for reading; a missing one
// is refused for what the folder is, not for the name that could not be opened for reading;
// and the shown bulletin is refused as glimlist's own create of it would be, with 150.
TEST(StagingPosix, OnAReadOnlyMountWhatCannotBeWrittenIsRefusedAsAWriteProtectedDisk) {
    ScratchFolder scratch("glimrolk-");
    if (mount("tmpfs", scratch.path.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    std::ofstream(scratch.path / "THERE.lck").close();
    std::ofstream(scratch.path / "NEWS").close();
    const bool readOnly = mount("tmpfs", scratch.path.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") == 0;
    const int why = errno;
    struct Case {
        const char* lock;
        std::uint16_t error;
        std::string reason;
    };
    const Case cases[] = {{"THERE.lck", 0, ""}, {"MISSING.lck", 150, std::strerror(EROFS)}};
    for (const Case& c : cases) {
        if (!readOnly) break;
        os::NameResolver names;
        Staging staging;
        EXPECT_EQ(LockBulletin(names, scratch.Dos(c.lock), staging), c.error) << c.lock;
        EXPECT_EQ(staging.reason, c.reason) << c.lock;
        UnlockBulletin(staging);
    }
    if (readOnly) {
        os::NameResolver names;
        Staging staging;
        EXPECT_EQ(CheckShownWritable(names, scratch.Dos("NEWS"), staging), 150);
        EXPECT_EQ(staging.reason, std::strerror(EROFS));
    }
    umount2(scratch.path.c_str(), MNT_DETACH);
    ASSERT_TRUE(readOnly) << "cannot remount the tmpfs read-only: " << std::strerror(why);
}

TEST(StagingPosix, GlimlistsNameForTheBulletinLeadsIntoTheFolderItselfWhateverItIsRenamedTo) {
    ScratchFolder scratch("glimfold-");
    os::NameResolver names;
    Staging staging;
    ASSERT_EQ(CreateStaging(names, scratch.Dos("NEWS"), staging), 0) << staging.reason;
    struct stat st;
    ASSERT_EQ(stat(staging.folder.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(staging.forProgram.rfind("/proc/self/fd/", 0), 0u) << staging.forProgram;
    // Renamed away, and a folder of someone else's at its name: the name still leads to it.
    const fs::path moved = scratch.path / "moved";
    fs::rename(staging.folder.path, moved);
    fs::create_directories(staging.folder.path);
    std::ofstream(staging.forProgram, std::ios::binary) << "BULLETIN\r\n";
    EXPECT_TRUE(fs::exists(moved / "NEW"));
    EXPECT_FALSE(fs::exists(fs::path(staging.folder.path) / "NEW"));
    StagedBulletin made;
    EXPECT_EQ(InspectStaging(staging, 64, made), 0);
    EXPECT_TRUE(made.ours);
    EXPECT_EQ(made.size, 10u);
    EXPECT_EQ(made.tail, "BULLETIN\r\n") << "a bulletin shorter than the tail asked for is read whole";
    DiscardStaging(staging);
    EXPECT_FALSE(fs::exists(moved / "NEW"));
    EXPECT_TRUE(fs::is_directory(staging.folder.path)) << "someone else's folder stays";
}

}  // namespace
