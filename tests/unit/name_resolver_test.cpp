// The case-blind name resolver on POSIX systems: which entry a DOS name finds, and that what
// it has read of the disk belongs to the resolver object, not to the process.
#include <gtest/gtest.h>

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
    // The DOS name of a file below the folder: backslashes, as the host writes them.
    std::string Dos(const std::string& relative) const { return root_.string() + "\\" + relative; }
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
        os::NativeName found = os::ResolveName(names, Dos(c.dos));
        EXPECT_EQ(found.path, Native(c.path)) << c.dos;
    }
}

TEST_F(NameResolverTest, WhatItReadOfAFolderStaysWithTheResolverThatReadIt) {
    Touch("FILES/OLD.ZIP");
    os::NameResolver early;
    EXPECT_FALSE(os::EntryPresent(early, Dos("files\\new.zip")));  // lists FILES
    Touch("FILES/NEW.ZIP");
    EXPECT_FALSE(os::EntryPresent(early, Dos("files\\new.zip"))) << "the listing read before is kept";
    os::NameResolver late;
    EXPECT_TRUE(os::EntryPresent(late, Dos("files\\new.zip")));
    // A file the program creates itself is added to the listing it has.
    Touch("FILES/MINE.TXT");
    os::NoteCreated(early, os::NativeName{Native("FILES"), Native("FILES/MINE.TXT")});
    EXPECT_EQ(os::ResolveName(early, Dos("files\\mine.txt")).path, Native("FILES/MINE.TXT"));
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
        EXPECT_EQ(os::EntryPresent(names, Dos(c.dos)), c.present) << c.dos;
    }
}

}  // namespace
