// The refresh's walk on Windows: names cut into their parts as Windows reads them, and every
// folder on the way held so that nobody can rename or remove it while the walk holds it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "refresh/link_trust.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(LinkTrustWin32, NamesAreCutIntoTheirRootAndParts) {
    struct Case {
        std::string name;
        std::string root;
        std::vector<std::string> parts;
    };
    // Doubled and trailing separators give no empty part, ".." stays a part of its own, and the
    // root keeps its slashes as written. "C:NEWS" has the root "C:" with no separator, as it is
    // relative to the drive's current folder.
    const Case cases[] = {
        {"C:\\BBS\\GEN\\NEWS", "C:\\", {"BBS", "GEN", "NEWS"}},
        {"c:/BBS//GEN/", "c:/", {"BBS", "GEN"}},
        {"C:NEWS", "C:", {"NEWS"}},
        {"\\\\server\\share\\GEN\\NEWS", "\\\\server\\share\\", {"GEN", "NEWS"}},
        {"\\GEN\\NEWS", "\\", {"GEN", "NEWS"}},
        {"GEN\\..\\NEWS", "", {"GEN", "..", "NEWS"}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        // Starts as a word no case expects, so a root left unassigned shows up even where the
        // expected one is empty.
        std::string root = "unset";
        EXPECT_EQ(os::NameParts(c.name, root), c.parts) << c.name;
        EXPECT_EQ(root, c.root) << c.name;
    }
    EXPECT_EQ(os::JoinName("C:\\", "GEN"), "C:\\GEN");
    EXPECT_EQ(os::JoinName("C:\\BBS", "GEN"), "C:\\BBS\\GEN");
    // A separator here would turn a relative name into one at the drive's root.
    EXPECT_EQ(os::JoinName("", "GEN"), "GEN");
}

TEST(LinkTrustWin32, TheFoldersOnTheWayCannotBeRenamedWhileHeld) {
    ScratchFolder scratch("glimwalk-");
    fs::create_directories(scratch.path / "BBS" / "GEN");
    std::ofstream(scratch.path / "BBS" / "GEN" / "NEWS") << "news";
    TrustedWay way;
    ASSERT_EQ(WalkTrusted((scratch.path / "BBS" / "GEN" / "NEWS").string(), way), 0) << way.reason;
    // The result 0 alone does not show that a folder is held, and without one the renames below
    // would prove nothing.
    ASSERT_GE(way.folder, 0) << way.reason;
    EXPECT_EQ(way.leaf, "NEWS");
    std::error_code error;
    // Tries the file's own folder and the one above it, since moving either would change where the
    // name leads.
    for (const char* folder : {"BBS", "BBS\\GEN"}) {
        fs::rename(scratch.path / folder, scratch.path / "MOVED", error);
        EXPECT_TRUE(error) << folder << " was renamed while the walk held it";
    }
    LetGo(way);
    // The same rename now succeeds, which shows that the hold was what refused it before.
    fs::rename(scratch.path / "BBS", scratch.path / "MOVED", error);
    EXPECT_FALSE(error) << "still held after LetGo: " << error.message();
}

}  // namespace
