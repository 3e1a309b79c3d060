// The case-blind name resolver on POSIX systems: which entry a DOS name finds, and that what
// it has read of the disk belongs to the resolver object, not to the process.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class NameResolverTest : public ::testing::Test {
   protected:
    void Touch(const std::string& relative) {
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative) << "x";
    }
    std::string Native(const std::string& relative) const { return (root_ / relative).string(); }

    ScratchFolder scratch_{"glimnames-"};
    const fs::path& root_ = scratch_.path;
};

TEST_F(NameResolverTest, EachComponentIsFoundExactlyElseIgnoringCaseElseAsWritten) {
    Touch("FILES/Game.Zip");
    Touch("Files/doc.txt");
    Touch("up/A.ZIP");
    Touch("up/a.zip");
    struct Case {
        std::string dos;
        std::string path;
    };
    const Case cases[] = {
        {"files\\GAME.ZIP", "FILES/Game.Zip"},  // FILES sorts before Files: the smallest is taken
        {"Files\\DOC.TXT", "Files/doc.txt"},    // as written when it exists, though FILES is smaller
        {"files\\doc.txt", "FILES/doc.txt"},    // the folder as the smallest, the file not in it
        {"UP\\a.zip", "up/a.zip"},
        {"UP\\A.zip", "up/A.ZIP"},  // A.ZIP sorts before a.zip
        {"NONE\\X.ZIP", "NONE/X.ZIP"},
    };
    for (const Case& c : cases) {
        os::NameResolver names;
        os::NativeName found = os::ResolveName(names, scratch_.Dos(c.dos));
        EXPECT_EQ(found.path, Native(c.path)) << c.dos;
    }
}

TEST_F(NameResolverTest, WhatItReadOfAFolderStaysWithTheResolverThatReadIt) {
    Touch("FILES/OLD.ZIP");
    os::NameResolver early;
    EXPECT_FALSE(os::EntryPresent(early, scratch_.Dos("files\\new.zip")));  // lists FILES
    Touch("FILES/NEW.ZIP");
    EXPECT_FALSE(os::EntryPresent(early, scratch_.Dos("files\\new.zip"))) << "the listing read before is kept";
    os::NameResolver late;
    EXPECT_TRUE(os::EntryPresent(late, scratch_.Dos("files\\new.zip")));
    // A file the program creates itself is added to the listing it has.
    Touch("FILES/MINE.TXT");
    os::NoteCreated(early, os::NativeName{Native("FILES"), Native("FILES/MINE.TXT")});
    EXPECT_EQ(os::ResolveName(early, scratch_.Dos("files\\mine.txt")).path, Native("FILES/MINE.TXT"));
}

TEST_F(NameResolverTest, AnyEntryMatchingTheLastComponentIsPresent) {
    Touch("FILES/GAME.ZIP");
    fs::create_directories(root_ / "FILES" / "SUB");
    struct Case {
        std::string dos;
        bool present;
    };
    const Case cases[] = {
        {"files\\game.zip", true}, {"FILES\\*.ZIP", true},  {"FILES\\g?me.*", true}, {"FILES\\*.ARJ", false},
        {"FILES\\sub", true},      {"FILES\\..", true},     {"NONE\\*", false},      {"FILES\\", false},
        {"FILES\\GAME.ZI", false}, {"FILES\\SUB\\*", true},  // an empty folder holds . and .., as on DOS
    };
    for (const Case& c : cases) {
        os::NameResolver names;
        EXPECT_EQ(os::EntryPresent(names, scratch_.Dos(c.dos)), c.present) << c.dos;
    }
}

// One resolver for a run of names in and out of several folders, in each spelling: the
// folder of one name must not stand in for another's, whatever came before.
TEST_F(NameResolverTest, ARunOfNamesFindsEachInItsOwnFolder) {
    Touch("FILES/GAME.ZIP");
    Touch("FILES/SUB/DOC.TXT");
    Touch("up/a.zip");
    Touch("TOP.TXT");
    struct Case {
        std::string dos;
        std::string path;
        bool present;
    };
    const Case cases[] = {
        {"FILES\\GAME.ZIP", "FILES/GAME.ZIP", true},
        {"files\\game.zip", "FILES/GAME.ZIP", true},
        {"UP\\A.ZIP", "up/a.zip", true},
        {"FILES\\A.ZIP", "FILES/A.ZIP", false},
        {"files\\sub\\doc.txt", "FILES/SUB/DOC.TXT", true},
        {"FILES\\SUB/DOC.TXT", "FILES/SUB/DOC.TXT", true},
        {"FILES\\sub/doc.txt", "FILES/SUB/DOC.TXT", true},  // a slash parts the folders here as well
        {"top.txt", "TOP.TXT", true},
        {"files\\GAME.ZIP", "FILES/GAME.ZIP", true},
        {"up\\GAME.ZIP", "up/GAME.ZIP", false},
    };
    os::NameResolver names;
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            std::string dos = c.dos.find('\\') == std::string::npos && c.dos.find('/') == std::string::npos
                                  ? root_.string() + "/" + c.dos
                                  : scratch_.Dos(c.dos);
            EXPECT_EQ(os::ResolveName(names, dos).path, Native(c.path)) << c.dos << ", pass " << pass;
            EXPECT_EQ(os::EntryPresent(names, dos), c.present) << c.dos << ", pass " << pass;
        }
    }
}

// A folder of more names than one block of the listing holds, several in two spellings, and
// names noted as created until the listing's table has grown: each name is found exactly,
// else as the smallest spelling equal to it ignoring case, and no other name is found.
TEST_F(NameResolverTest, ACrowdedFolderFindsEveryNameItHolds) {
    const int kFiles = 1000;  // with the spellings in lower case, the table holds 4096
    auto name = [](int i, bool lower) {
        std::string n = "Upload-" + std::to_string(i) + "-" + std::string(20, 'N') + ".ZIP";
        if (lower) std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
        return n;
    };
    for (int i = 0; i < kFiles; ++i) Touch("CROWD/" + name(i, false));
    for (int i = 0; i < kFiles; i += 7) Touch("CROWD/" + name(i, true));
    os::NameResolver names;
    EXPECT_FALSE(os::EntryPresent(names, scratch_.Dos("CROWD\\NONE.ZIP")));  // lists CROWD
    for (int i = kFiles; i < 2 * kFiles; ++i) {                              // past 2048: the table grows
        Touch("CROWD/" + name(i, false));
        os::NoteCreated(names, os::NativeName{Native("CROWD"), Native("CROWD/" + name(i, false))});
    }
    for (int i = 0; i < 2 * kFiles; ++i) {
        std::string upper = name(i, false), lower = name(i, true), other = upper;
        other[0] = 'u';  // a third spelling, on disk for none
        EXPECT_EQ(os::ResolveName(names, scratch_.Dos("CROWD\\" + upper)).path, Native("CROWD/" + upper)) << i;
        std::string expected = i < kFiles && i % 7 == 0 ? lower : upper;  // as written when it exists
        EXPECT_EQ(os::ResolveName(names, scratch_.Dos("CROWD\\" + lower)).path, Native("CROWD/" + expected)) << i;
        EXPECT_EQ(os::ResolveName(names, scratch_.Dos("crowd\\" + other)).path, Native("CROWD/" + upper)) << i;
        EXPECT_FALSE(os::EntryPresent(names, scratch_.Dos("CROWD\\" + upper + "X"))) << i;
    }
    EXPECT_TRUE(os::EntryPresent(names, scratch_.Dos("CROWD\\UPLOAD-1999-*.ZIP")));
    EXPECT_FALSE(os::EntryPresent(names, scratch_.Dos("CROWD\\UPLOAD-2000-*")));
}

// A folder whose listing cannot be read (here no descriptor is left for it) still has the
// names that exist as written: the failed listing must not stand for an empty folder.
TEST_F(NameResolverTest, AFolderThatCannotBeListedStillHasItsExactNames) {
    Touch("FILES/GAME.ZIP");
    os::NameResolver names;
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    int lowest = dup(0);  // the descriptor the listing would take
    ASSERT_GE(lowest, 0);
    close(lowest);
    struct rlimit none = saved;
    none.rlim_cur = static_cast<rlim_t>(lowest);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    bool missing = os::EntryPresent(names, scratch_.Dos("FILES\\NONE.ZIP"));  // tries to list FILES
    bool exact = os::EntryPresent(names, scratch_.Dos("FILES\\GAME.ZIP"));
    bool other = os::EntryPresent(names, scratch_.Dos("FILES\\game.zip"));
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_FALSE(missing);
    EXPECT_TRUE(exact);
    EXPECT_FALSE(other) << "no listing to find another case in";
}

}  // namespace
