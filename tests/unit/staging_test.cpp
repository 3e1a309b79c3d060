// The lock and the staging folder of one bulletin, the same protocol on every system: a lock
// file that may only be read, the folder beside the bulletin and what it holds, the folders
// that refreshes ended by force leave behind and the rule of which of them are removed, and
// the watch on the upload log's folder set up again as the system's news tells.
#include "refresh/staging.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "refresh/bulletin_lock.h"
#include "refresh/leftovers.h"
#include "refresh/log_watch.h"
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
    Staging staging;
    EXPECT_EQ(LockBulletin(names, scratch_.Dos("NEWS.lck"), staging), 0) << staging.reason;
    UnlockBulletin(staging);
    fs::permissions(root_ / "NEWS.lck", fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(StagingTest, TheFolderIsMadeBesideTheBulletinAndGoesWithWhatItHolds) {
    os::NameResolver names;
    Staging staging;
    ASSERT_EQ(CreateStaging(names, scratch_.Dos("NEWS"), staging), 0) << staging.reason;
    const fs::path folder = staging.folder.path;
    EXPECT_EQ(folder.parent_path(), root_);
    EXPECT_TRUE(IsStagingFolderName(folder.filename().string())) << folder;
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::path(staging.path), folder / "NEW");

    StagedBulletin made{false, 1, "old"};
    EXPECT_EQ(InspectStaging(staging, 3, made), 0);
    EXPECT_TRUE(made.ours) << "no bulletin made is glimlist's own outcome";
    EXPECT_EQ(made.size, 0u);
    EXPECT_EQ(made.tail, "");

    std::ofstream(staging.path, std::ios::binary) << "BULLETIN\r\n\x01\r\n";
    EXPECT_EQ(InspectStaging(staging, 3, made), 0);
    EXPECT_TRUE(made.ours);
    EXPECT_EQ(made.size, 13u);
    EXPECT_EQ(made.tail, "\x01\r\n");
    DiscardStaging(staging);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(Names(), std::set<std::string>{});
}

// Makes the folder with the permission bits mode, holding each file with its bits (the
// system's own where it has none).
void MakeFolder(const fs::path& folder, fs::perms mode, const std::vector<std::pair<std::string, fs::perms>>& files) {
    fs::create_directories(folder);
    for (const auto& [name, bits] : files) {
        std::ofstream(folder / name) << "part of a bulletin";
        fs::permissions(folder / name, bits);
    }
    fs::permissions(folder, mode);
}

TEST_F(StagingTest, OnlyTheFoldersARefreshMadeAndNoneHoldsAnyMoreAreRemovedAsLeftovers) {
    const fs::perms folder = fs::perms::owner_all;
    const fs::perms own = fs::perms::owner_read | fs::perms::owner_write;
    const fs::perms shared = own | fs::perms::group_read | fs::perms::others_read;
    const fs::perms open =
        folder | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    // Where the system has no permission bits, only what a folder holds tells.
    const bool bits = os::NewFileMode() >= 0;
    struct Case {
        const char* name;
        fs::perms mode;
        std::vector<std::pair<std::string, fs::perms>> files;
        bool removed;
    };
    const Case cases[] = {
        {"K3J9VQ2A.$$$", folder, {{"NEW", own}}, true},         // a killed refresh's
        {"K3J9VQ2B.$$$", folder, {}, true},                     // killed before glimlist ran
        {"ART00000.$$$", open, {{"MENU.ANS", shared}}, false},  // the service's own, renamed
        {"ART00001.$$$", folder, {{"NEW", own}, {"MENU.ANS", own}}, false},
        {"ART00002.$$$", folder, {{"MENU.ANS", own}}, false},
        {"ART00003.$$$", open, {}, !bits},
        {"ART00004.$$$", folder, {{"NEW", shared}}, !bits},
    };
    std::set<std::string> left = {"k3j9vq2b.$$$", "OLD.$$$", "NEWS.$$$"};  // no staging folder's names
    for (const Case& c : cases) {
        MakeFolder(root_ / c.name, c.mode, c.files);
        if (!c.removed) left.insert(c.name);
    }
    fs::create_directories(root_ / "k3j9vq2b.$$$");
    // Wine makes a name that is a DOS name in capitals: then it is a staging folder's.
    if (Names().count("k3j9vq2b.$$$") == 0) left.erase("k3j9vq2b.$$$");
    fs::create_directories(root_ / "OLD.$$$");
    std::ofstream(root_ / "NEWS.$$$") << "a file, not a folder";
    os::NameResolver names;
    Staging inUse;
    ASSERT_EQ(CreateStaging(names, scratch_.Dos("NEWS.2"), inUse), 0) << inUse.reason;
    const std::string inUseName = fs::path(inUse.folder.path).filename().string();
    Staging next;
    ASSERT_EQ(CreateStaging(names, scratch_.Dos("NEWS"), next), 0) << next.reason;
    const std::string nextName = fs::path(next.folder.path).filename().string();
    std::set<std::string> expected = left;
    expected.insert({inUseName, nextName});
    EXPECT_EQ(Names(), expected);
    for (const Case& c : cases) {
        if (c.removed) continue;
        for (const auto& [name, mode] : c.files) EXPECT_TRUE(fs::exists(root_ / c.name / name)) << c.name << name;
    }
    DiscardStaging(next);
    DiscardStaging(inUse);
    EXPECT_EQ(Names(), left);
    for (const Case& c : cases) {
        if (!c.removed) fs::permissions(root_ / c.name, fs::perms::owner_all, fs::perm_options::add);
    }
}

// The rule itself, in the words the sysop reads for each folder left.
TEST(Leftovers, AFolderIsARefreshsOnlyWhenItIsThisUsers0700AndHoldsNoMoreThanItsOwn0600Bulletin) {
    os::EntryFacts folder;
    folder.exists = folder.folder = folder.ours = true;
    folder.mode = 0700;
    folder.owner = "1001";  // as the system names the owner
    os::EntryFacts bulletin;
    bulletin.exists = bulletin.ordinary = bulletin.ours = true;
    bulletin.mode = 0600;
    auto with = [](os::EntryFacts facts, void (*change)(os::EntryFacts&)) {
        change(facts);
        return facts;
    };
    struct Case {
        os::EntryFacts folder;
        std::vector<std::pair<std::string, os::EntryFacts>> entries;
        std::string why;
    };
    const Case cases[] = {
        {folder, {}, ""},
        {folder, {{"NEW", bulletin}}, ""},
        {with(folder, [](os::EntryFacts& f) { f.mode = -1; }),
         {{"NEW", with(bulletin, [](os::EntryFacts& f) { f.mode = -1; })}},
         ""},
        {with(folder, [](os::EntryFacts& f) { f.ours = false; }), {}, "it is user 1001's"},
        {with(folder,
              [](os::EntryFacts& f) {
                  f.ours = false;
                  f.owner = "S-1-5-21-1004336348-1177238915-682003330-1001";
              }),
         {},
         "it is user S-1-5-21-1004336348-1177238915-682003330-1001's"},
        {with(folder,
              [](os::EntryFacts& f) {
                  f.ours = false;
                  f.owner.clear();
              }),
         {},
         "it is an unnamed user's"},
        {with(folder, [](os::EntryFacts& f) { f.mode = 0755; }),
         {},
         "its permission bits are 0755, not a staging folder's 0700"},
        // Made in a set-group-ID GEN, a refresh's folder takes the bit; others' bits still tell.
        {with(folder, [](os::EntryFacts& f) { f.mode = 02700; }), {{"NEW", bulletin}}, ""},
        {with(folder, [](os::EntryFacts& f) { f.mode = 02750; }),
         {},
         "its permission bits are 2750, not a staging folder's 0700"},
        {with(folder, [](os::EntryFacts& f) { f.mode = 04700; }),
         {},
         "its permission bits are 4700, not a staging folder's 0700"},
        {with(folder,
              [](os::EntryFacts& f) {
                  f.folder = false;
                  f.link = true;
              }),
         {},
         "it is a link"},
        {with(folder, [](os::EntryFacts& f) { f.folder = false; }), {}, "it is no folder"},
        {folder, {{"NEW", bulletin}, {"MENU.ANS", bulletin}}, "it holds MENU.ANS, which no refresh makes"},
        {folder,
         {{"NEW", with(bulletin, [](os::EntryFacts& f) { f.mode = 0644; })}},
         "its NEW is not the file a refresh makes"},
        {folder,
         {{"NEW", with(bulletin, [](os::EntryFacts& f) { f.links = 2; })}},
         "its NEW is not the file a refresh makes"},
        {folder,
         {{"NEW", with(bulletin, [](os::EntryFacts& f) { f.ours = false; })}},
         "its NEW is not the file a refresh makes"},
        {folder,
         {{"NEW", with(bulletin,
                       [](os::EntryFacts& f) {
                           f.ordinary = false;
                           f.link = true;
                       })}},
         "its NEW is not the file a refresh makes"},
    };
    for (const Case& c : cases) EXPECT_EQ(WhyNoLeftover(c.folder, c.entries), c.why) << c.why;
}

// What the system says of a watch (gone, events lost, a change above) sets it up again, and
// the sysop hears of it only where it is news; a folder made anew is found by its identity.
TEST_F(StagingTest, TheWatchIsSetUpAgainAsTheSystemsNewsTellsAndSaysWhatHappened) {
    const std::string log = scratch_.Dos("LOGS\\UPLOAD.DAT");
    os::NameResolver names;
    os::Watch watch;
    // The log's folder missing: the folder above is watched until it is made.
    ASSERT_EQ(StartLogWatch(names, log, watch), 0);
    EXPECT_EQ(fs::path(watch.watched), root_);
    EXPECT_EQ(
        WatchNewsLine(WatchNews::Restored, watch, "the log"),
        "* " + watch.folder + ", the folder of the log, is missing: watching " + watch.watched + " until it is made");
    std::uint16_t error = 1;
    EXPECT_EQ(FollowLogWatch(names, log, watch, error), WatchNews::None);
    EXPECT_EQ(error, 0);
    fs::create_directories(root_ / "LOGS");
    os::NameResolver made;
    EXPECT_EQ(FollowLogWatch(made, log, watch, error), WatchNews::Replaced);
    EXPECT_EQ(watch.watched, watch.folder);
    EXPECT_EQ(FollowLogWatch(made, log, watch, error), WatchNews::None);
    struct Case {
        bool os::Watch::*flag;
        WatchNews news;
        std::string said;  // after "* Watching <folder> again"
    };
    const Case cases[] = {
        {&os::Watch::stale, WatchNews::Quietly, ""},
        {&os::Watch::gone, WatchNews::Replaced, ": it was made anew, moved or replaced"},
        {&os::Watch::overflowed, WatchNews::Overflowed,
         ": the system's queue of its changes overflowed and lost some, so the upload log is looked at anew"},
    };
    const std::string again = "* Watching " + watch.folder + " again";
    for (const Case& c : cases) {
        watch.*(c.flag) = true;
        const WatchNews news = FollowLogWatch(made, log, watch, error);
        EXPECT_EQ(news, c.news) << c.said;
        EXPECT_EQ(WatchNewsLine(news, watch, "the log"), c.said.empty() ? "" : again + c.said);
        EXPECT_EQ(FollowLogWatch(made, log, watch, error), WatchNews::None) << "set up again: " << c.said;
    }
    // Moved away and made anew: another folder at the name, found without a word from the system.
    fs::rename(root_ / "LOGS", root_ / "OLDLOGS");
    fs::create_directories(root_ / "LOGS");
    os::NameResolver now;
    EXPECT_EQ(FollowLogWatch(now, log, watch, error), WatchNews::Replaced);
    EXPECT_EQ(FollowLogWatch(now, log, watch, error), WatchNews::None);
    os::EndWatch(watch);
}

}  // namespace
