// The lock and the staging folder of one bulletin through the platform's own calls, on every
// system: a lock file that may only be read, the folder beside the bulletin and what it holds,
// and the folders that refreshes ended by force leave behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/refresh_seam.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class StagingTest : public ::testing::Test {
   protected:
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(root_)) names.insert(entry.path().filename().string());
        return names;
    }

    ScratchFolder scratch_{"glimstage-"};
    const fs::path& root_ = scratch_.path;
};

// True when the name is a staging folder's: eight capitals or digits and ".$$$".
bool IsStagingFolderName(const std::string& name) {
    if (name.size() != 12 || name.substr(8) != ".$$$") return false;
    for (char c : name.substr(0, 8)) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'V'))) return false;
    }
    return true;
}

TEST_F(StagingTest, ALockFileThatMayOnlyBeReadStillGivesTheLock) {
    std::ofstream(root_ / "NEWS.lck").close();
    fs::permissions(root_ / "NEWS.lck", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    os::NameResolver names;
    os::Staging staging;
    EXPECT_EQ(os::LockBulletin(names, scratch_.Dos("NEWS.lck"), staging), 0) << staging.reason;
    EXPECT_EQ(os::KeepLock(staging), 0) << staging.reason;
    os::UnlockBulletin(staging);
    fs::permissions(root_ / "NEWS.lck", fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(StagingTest, TheFolderIsMadeBesideTheBulletinAndGoesWithWhatItHolds) {
    os::NameResolver names;
    os::Staging staging;
    ASSERT_EQ(os::CreateStaging(names, scratch_.Dos("NEWS"), staging), 0) << staging.reason;
    const fs::path folder = staging.folderPath;
    EXPECT_EQ(folder.parent_path(), root_);
    EXPECT_TRUE(IsStagingFolderName(folder.filename().string())) << folder;
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::path(staging.path), folder / "NEW");

    os::StagedBulletin made{false, 1, "old"};
    EXPECT_EQ(os::InspectStaging(staging, 3, made), 0);
    EXPECT_TRUE(made.ours) << "no bulletin made is glimlist's own outcome";
    EXPECT_EQ(made.size, 0u);
    EXPECT_EQ(made.tail, "");

    std::ofstream(staging.path, std::ios::binary) << "BULLETIN\r\n\x01\r\n";
    EXPECT_EQ(os::InspectStaging(staging, 3, made), 0);
    EXPECT_TRUE(made.ours);
    EXPECT_EQ(made.size, 13u);
    EXPECT_EQ(made.tail, "\x01\r\n");
    os::DiscardStaging(staging);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(Names(), std::set<std::string>{});
}

TEST_F(StagingTest, OnlyTheFoldersNoRefreshHoldsAnyMoreAreRemovedAsLeftovers) {
    // A killed refresh's folder, one in use, and names that are no staging folder's.
    fs::create_directories(root_ / "K3J9VQ2A.$$$");
    std::ofstream(root_ / "K3J9VQ2A.$$$" / "NEW") << "part of a bulletin";
    fs::create_directories(root_ / "k3j9vq2b.$$$");
    fs::create_directories(root_ / "OLD.$$$");
    std::ofstream(root_ / "NEWS.$$$") << "a file, not a folder";
    os::NameResolver names;
    os::Staging inUse;
    ASSERT_EQ(os::CreateStaging(names, scratch_.Dos("NEWS.2"), inUse), 0) << inUse.reason;
    const std::string inUseName = fs::path(inUse.folderPath).filename().string();
    os::Staging next;
    ASSERT_EQ(os::CreateStaging(names, scratch_.Dos("NEWS"), next), 0) << next.reason;
    const std::string nextName = fs::path(next.folderPath).filename().string();
    EXPECT_EQ(Names(), (std::set<std::string>{inUseName, nextName, "k3j9vq2b.$$$", "OLD.$$$", "NEWS.$$$"}));
    os::DiscardStaging(next);
    os::DiscardStaging(inUse);
    EXPECT_EQ(Names(), (std::set<std::string>{"k3j9vq2b.$$$", "OLD.$$$", "NEWS.$$$"}));
}

}  // namespace
