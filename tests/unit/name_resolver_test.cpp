// The case-blind name resolver on POSIX systems: which entry a DOS name finds, that what it
// has read of the disk belongs to the resolver object, not to the process, that a new moment
// finds what was made since, and that a listing's index and budget change no answer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/dos_names.h"
#include "platform/platform.h"
#include "platform/platform_posix_names_listing.h"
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
    EXPECT_FALSE(os::EntryPresent(early, scratch_.Dos("files\\new.zip"))) << "the listing stands for its moment";
    os::NameResolver late;
    EXPECT_TRUE(os::EntryPresent(late, scratch_.Dos("files\\new.zip")));
    os::NoteMoment(early, 1);
    EXPECT_TRUE(os::EntryPresent(early, scratch_.Dos("files\\new.zip"))) << "a new moment looks again";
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

// Files and folders made after the folder that should hold them was listed (or found
// missing): at the next moment each is found, in whatever case it was made, and a pattern
// fits it. The folder's times are set a day back first, as a host's folder last changed a
// while before the run: a file made in the same tick of the clock as the change before the
// listing would leave them as they were.
TEST_F(NameResolverTest, WhatWasMadeAfterTheListingIsFoundAtTheNextMoment) {
    struct Case {
        std::string made;   // below the scratch folder, made after the listing
        std::string asked;  // the DOS name looked for
        std::string found;  // what it resolves to
    };
    const Case cases[] = {
        {"FILES/NEW.ZIP", "FILES\\NEW.ZIP", "FILES/NEW.ZIP"},
        {"FILES/new.zip", "files\\NEW.ZIP", "FILES/new.zip"},
        {"FILES/new.zip", "FILES\\N?W.*", ""},
        {"FILES/later/new.zip", "FILES\\LATER\\NEW.ZIP", "FILES/later/new.zip"},
    };
    for (const Case& c : cases) {
        fs::remove_all(root_ / "FILES");
        Touch("FILES/OLD.ZIP");
        struct timespec dayBack[2] = {{time(nullptr) - 86400, 0}, {time(nullptr) - 86400, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, Native("FILES").c_str(), dayBack, 0), 0);
        os::NameResolver names;
        os::NoteMoment(names, 1);
        EXPECT_FALSE(os::EntryPresent(names, scratch_.Dos(c.asked))) << c.made;  // lists FILES
        EXPECT_FALSE(os::EntryPresent(names, scratch_.Dos("FILES\\NONE.ZIP"))) << c.made;
        Touch(c.made);
        os::NoteMoment(names, 2);
        EXPECT_TRUE(os::EntryPresent(names, scratch_.Dos(c.asked))) << c.made;
        if (!c.found.empty()) {
            EXPECT_EQ(os::ResolveName(names, scratch_.Dos(c.asked)).path, Native(c.found));
        }
    }
}

// A folder's times tell whether it changed since its listing: not while nothing is made in
// it, and once a file is. Its times are set back first, so that the change shows whatever
// the file system's clock tick.
TEST_F(NameResolverTest, AFolderHasMovedOnOnceAFileIsMadeInIt) {
    Touch("FILES/OLD.ZIP");
    struct timespec dayBack[2] = {{time(nullptr) - 86400, 0}, {time(nullptr) - 86400, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Native("FILES").c_str(), dayBack, 0), 0);
    os::DirectoryListing listing;
    os::FolderTimes times;
    ASSERT_EQ(os::ReadFolderListing(Native("FILES").c_str(), listing, times), 0);
    EXPECT_EQ(os::LookUp(listing, "old.zip"), "OLD.ZIP");
    EXPECT_FALSE(os::FolderMovedOn(Native("FILES").c_str(), times));
    Touch("FILES/NEW.ZIP");
    EXPECT_TRUE(os::FolderMovedOn(Native("FILES").c_str(), times));
    EXPECT_TRUE(os::FolderMovedOn(Native("GONE").c_str(), times)) << "a folder no longer there";
}

// The index answers every shape of pattern as the plain matcher over every name does: a
// literal head, a head with ? and * after it, no head at all, capitals and small letters
// either side, bytes above 127, names added after the index was made, and each pattern asked
// twice (the second answer from memory).
TEST(ListingIndex, AnswersEveryPatternAsThePlainMatcher) {
    std::mt19937 random(39);
    const std::string alphabet = "aAbBzZ09._-~\x80\xE9";
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    std::vector<std::string> names;
    os::DirectoryListing listing;
    auto add = [&](const std::string& name) {
        names.push_back(name);
        os::AddEntry(listing, name);
    };
    for (int i = 0; i < 400; ++i) {
        std::string name;
        // Short names, and long ones that share their first eight, or sixteen, or more characters.
        if (i % 2) name = i % 4 == 1 ? "UPLOAD-0" : i % 8 == 3 ? "upload-00" : "Upload-000000000";
        for (std::size_t n = 1 + pick(7); n > 0; --n) name += alphabet[pick(alphabet.size())];
        add(name);
    }
    const std::string shapes[] = {"*",         "?",        "**",        "*?*",         "?*",         "a*",
                                  "A?",        "Ab*",      "*b",        "?a*z",        "a*b?",       "~*.",
                                  "\x80*",     "\xE9?",    "zz*",       "0*9",         "*.*",        "a?b*c",
                                  "ZZZZZZZZ*", "UPLOAD-*", "upload-0?", "Upload-00a*", "UPLOAD-0B?", "upload-000000*"};
    // Heads longer than the sixteen bytes the index orders by.
    const std::string long_heads[] = {"UPLOAD-000000000a*", "upload-000000000?", "Upload-000000000Z?*",
                                      "upload-0000000000"};
    std::vector<std::string> patterns(std::begin(shapes), std::end(shapes));
    patterns.insert(patterns.end(), std::begin(long_heads), std::end(long_heads));
    for (int i = 0; i < 600; ++i) {  // names of the listing with wildcards put in, in either case
        std::string p = names[pick(names.size())];
        for (char& ch : p) {
            if (pick(4) == 0)
                ch = pick(2) ? '?' : '*';
            else if (pick(3) == 0)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        if (pick(3) == 0) p += pick(2) ? "*" : "?";
        patterns.push_back(p);
    }
    for (int round = 0; round < 2; ++round) {
        for (int ask = 0; ask < 2; ++ask) {
            for (const std::string& p : patterns) {
                bool plain =
                    std::any_of(names.begin(), names.end(), [&](const std::string& n) { return os::WildMatch(p, n); });
                EXPECT_EQ(os::AnyEntryFits(listing, p), plain) << "pattern " << p << ", round " << round;
            }
        }
        for (const char* later : {"ZZZZZZZZZ", "a.b.c", "\xE9\xE9"}) add(later);  // the index is made again
    }
}

// More folders than a resolver keeps: the ones it let go of are read again when they are
// needed, and every answer stays what a fresh resolver gives.
TEST_F(NameResolverTest, FoldersPastTheBudgetAreReadAgainWithTheSameAnswers) {
    const int kFolders = 1200;  // past the 1024 folders a resolver remembers
    for (int i = 0; i < kFolders; ++i) Touch("D" + std::to_string(i) + (i % 2 ? "/file.zip" : "/FILE.ZIP"));
    os::NameResolver names;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < kFolders; i += pass ? 7 : 1) {
            const std::string dir = "D" + std::to_string(i);
            EXPECT_TRUE(os::EntryPresent(names, scratch_.Dos(dir + "\\FILE.ZIP"))) << dir << ", pass " << pass;
            EXPECT_FALSE(os::EntryPresent(names, scratch_.Dos(dir + "\\NONE.ZIP"))) << dir << ", pass " << pass;
            EXPECT_EQ(os::ResolveName(names, scratch_.Dos(dir + "\\File.Zip")).path,
                      Native(dir + (i % 2 ? "/file.zip" : "/FILE.ZIP")))
                << dir << ", pass " << pass;
        }
    }
}

}  // namespace
