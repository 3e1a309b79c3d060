// The lock and the staging folder on Windows, where holding them open without delete sharing
// keeps anyone from removing or renaming them while a refresh uses them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "refresh/bulletin_lock.h"
#include "refresh/staging.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(StagingWin32, TheHeldLockFileAndStagingFolderCannotBeRemovedOrRenamed) {
    ScratchFolder scratch("glimhold-");
    os::NameResolver names;
    Staging staging;
    ASSERT_EQ(LockBulletin(names, scratch.Dos("NEWS.lck"), staging), 0) << staging.reason;
    ASSERT_EQ(CreateStaging(names, scratch.Dos("NEWS"), staging), 0) << staging.reason;
    std::error_code error;
    EXPECT_FALSE(fs::remove(scratch.path / "NEWS.lck", error));
    fs::rename(scratch.path / "NEWS.lck", scratch.path / "OTHER", error);
    EXPECT_TRUE(error) << "the held lock file was renamed";
    fs::rename(staging.folder.path, scratch.path / "MOVED", error);
    EXPECT_TRUE(error) << "the held staging folder was renamed";
    EXPECT_TRUE(fs::is_directory(staging.folder.path));
    DiscardStaging(staging);
    UnlockBulletin(staging);
    EXPECT_FALSE(fs::exists(staging.folder.path));
    EXPECT_TRUE(fs::remove(scratch.path / "NEWS.lck", error)) << "let go, it may go";
}

}  // namespace
