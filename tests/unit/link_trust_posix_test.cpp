// The refresh's walk to a file through trusted links only, on a small tree of folders and
// links whose owners root gives: root's and the folder owner's links are followed, another
// user's is not, wherever it lies on the way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "refresh/link_trust.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// A link at at to target, made by the user given.
void LinkAs(const fs::path& target, const fs::path& at, uid_t owner) {
    fs::create_symlink(target, at);
    ASSERT_EQ(lchown(at.c_str(), owner, owner), 0) << at;
}

// What a file reached through the walk's folder holds ("" when it cannot be read).
std::string ReadReached(const TrustedWay& way) {
    std::ifstream in(NameReached(way, ""), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(LinkTrust, OnlyTrustedLinksAreFollowedAnywhereOnTheWay) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
    // qemu-user opens an absolute name in its sysroot first, "/" among them: the walk's start.
    if (std::getenv("QEMU_LD_PREFIX") != nullptr) GTEST_SKIP() << "under qemu-user, / is its sysroot";
    ScratchFolder scratch("glimlist-links-");
    const fs::path base = scratch.path;
    const uid_t other = 65534;
    fs::create_directories(base / "real");
    std::ofstream(base / "real" / "FILE") << "the real file";
    fs::create_directories(base / "owned");
    ASSERT_EQ(chown((base / "owned").c_str(), other, other), 0);
    LinkAs("../real", base / "owned" / "back", other);  // the folder owner's own link
    LinkAs("real", base / "rooted", 0);
    LinkAs(base / "real", base / "absolute", 0);
    LinkAs("real", base / "theirs", other);  // another user's link in root's folder
    LinkAs("theirs/FILE", base / "chain", 0);
    LinkAs("loop2", base / "loop1", 0);
    LinkAs("loop1", base / "loop2", 0);
    LinkAs("../real/FILE", base / "real" / "up", 0);
    struct Case {
        const char* what;
        fs::path path;
        std::uint16_t error;  // what the walk gives
        std::string named;    // the file as reached (each link's target in its place), or the link refused
        bool reached;         // a folder is held, through which the file is read
    };
    const Case cases[] = {
        {"no link", base / "real" / "FILE", 0, (base / "real" / "FILE").string(), true},
        {"root's link to a folder", base / "rooted" / "FILE", 0, (base / "real" / "FILE").string(), true},
        {"an absolute link", base / "absolute" / "FILE", 0, (base / "real" / "FILE").string(), true},
        {"the folder owner's link", base / "owned" / "back" / "FILE", 0,
         (base / "owned" / ".." / "real" / "FILE").string(), true},
        {"root's link at the last name, through ..", base / "real" / "up", 0,
         (base / "real" / ".." / "real" / "FILE").string(), true},
        {"another user's link to a folder", base / "theirs" / "FILE", 5, (base / "theirs").string(), false},
        {"root's link to another user's link", base / "chain", 5, (base / "theirs").string(), false},
        {"a loop of links", base / "loop1", 5, "", false},
        {"a missing folder", base / "none" / "FILE", 0, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrustedWay way;
        EXPECT_EQ(WalkTrusted(c.path.string(), way), c.error) << way.reason;
        EXPECT_EQ(way.folder >= 0, c.reached);
        if (c.reached) {
            EXPECT_EQ(way.named, c.named);
            EXPECT_EQ(way.leaf, "FILE");
            EXPECT_EQ(ReadReached(way), "the real file");
        } else if (c.error == 5 && !c.named.empty()) {
            EXPECT_EQ(way.reason, "the link " + c.named +
                                      " is user 65534's, not root's, this user's or its folder owner's: it is not "
                                      "followed");
        } else if (c.error == 5) {
            EXPECT_EQ(way.reason, "it leads through more than 40 links");
        }
        LetGo(way);
        EXPECT_TRUE(way.held.empty());
    }
    // A folder where the file belongs is reached as the last name all the same: what may be
    // done with it, the calls that follow say.
    TrustedWay way;
    EXPECT_EQ(WalkTrusted((base / "rooted").string(), way), 0) << way.reason;
    EXPECT_GE(way.folder, 0);
    EXPECT_EQ(way.leaf, "real");
    LetGo(way);
}

}  // namespace
