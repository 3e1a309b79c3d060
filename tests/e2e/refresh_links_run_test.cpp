// Links on the way to the shown bulletin, folders and the bulletin's folder itself among them:
// the refresh follows only those of root, of its own user or of their folder's owner.
#include <unistd.h>

#include "harness.h"

namespace e2e {
namespace {

class RefreshLinksRun : public HostTest {
   protected:
    void SetUp() override {
        HostTest::SetUp();
        if (UnderWine() || ForeignProgram() || !fs::exists(RefreshProgramFile())) {
            GTEST_SKIP() << "POSIX links, followed by this machine's glimlist-refresh";
        }
        if (geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
        WriteHost({{"C:\\FILES\\GAME.ZIP", Today()}});
        fs::create_directories(Gen());
    }

    fs::path Gen() const { return C() / "BBS" / "GEN"; }
    std::string Shown() const { return HostPath(Gen() / "NEWFILES.BBS"); }
    RunResult Refresh() {
        return RunOther(RefreshProgramFile(), {"1", "C:\\BBS\\GEN\\NEWFILES.BBS", "HEADER.TXT"}, env, root);
    }

    // A link at at to target, made by the user given.
    static void Link(const fs::path& target, const fs::path& at, uid_t owner) {
        fs::create_symlink(target, at);
        ASSERT_EQ(lchown(at.c_str(), owner, owner), 0) << at;
    }
};

// The sysop's link GEN/NEWFILES.BBS leads into the folder GEN/PUB; a user who may write a
// folder on the way puts a link of its own in place of GEN/PUB, or of GEN itself, leading to a
// folder of its own whose NEWFILES.BBS leads to a file of the service's. Such a link is not
// followed: the service's file is left as it is and the refresh ends with 5, naming the link.
// The same layout with the links root's is followed to the end.
TEST_F(RefreshLinksRun, AnotherUsersLinkOnTheWayIsNotFollowed) {
    Write("victim/VICTIM.DAT", "the service's own file\n");
    const fs::path victim = root / "victim" / "VICTIM.DAT";
    struct Case {
        const char* what;
        fs::path replaced;  // the folder on the way that a link takes the place of
    };
    const Case cases[] = {{"a folder on the way", Gen() / "PUB"}, {"the bulletin's folder", Gen()}};
    for (const Case& c : cases) {
        for (uid_t owner : {uid_t{65534}, uid_t{0}}) {
            SCOPED_TRACE(std::string(c.what) + (owner == 0 ? ", root's" : ", another user's"));
            fs::remove_all(Gen());
            fs::remove_all(root / "theirs");
            Write("victim/VICTIM.DAT", "the service's own file\n");
            fs::create_directories(Gen());
            Link("PUB/NEWFILES.BBS", Gen() / "NEWFILES.BBS", 0);
            // Their folder, and in it their link to the service's file, which they may make.
            fs::create_directories(root / "theirs");
            ASSERT_EQ(chown((root / "theirs").c_str(), 65534, 65534), 0);
            if (c.replaced == Gen()) {
                fs::remove_all(Gen());
                Link(victim, root / "theirs" / "NEWFILES.BBS", 65534);
            } else {
                Link(victim, root / "theirs" / "NEWFILES.BBS", 65534);
            }
            Link(root / "theirs", c.replaced, owner);
            RunResult r = Refresh();
            if (owner == 0) {
                EXPECT_EQ(r.exitCode, 0) << r.out;
                EXPECT_NE(ReadAll(victim), "the service's own file\n") << "a trusted link was not followed";
                continue;
            }
            EXPECT_EQ(r.exitCode, 5) << r.out;
            const std::string out = r.out.substr(r.out.rfind("* "));
            EXPECT_EQ(out, "* " + Shown() + " may not be written by this user (error 5: the link " +
                               HostPath(c.replaced) +
                               " is user 65534's, not root's, this user's or its folder owner's: it is not "
                               "followed): it is left as it is\n");
            EXPECT_EQ(ReadAll(victim), "the service's own file\n");
            std::vector<std::string> theirs;
            for (const auto& entry : fs::directory_iterator(root / "theirs")) theirs.push_back(entry.path().filename());
            EXPECT_EQ(theirs, std::vector<std::string>{"NEWFILES.BBS"}) << "the refresh left files in their folder";
            fs::remove(c.replaced);
        }
    }
}

// The folder on the way replaced by another user's link while glimlist runs (by a stand-in
// that runs it, then makes the swap): the refresh walks the way again before the rename,
// refuses the link and ends with 1, the file it would lead to left as it is.
TEST_F(RefreshLinksRun, AFolderReplacedByALinkWhileGlimlistRunsIsNotFollowed) {
    Write("victim/VICTIM.DAT", "the service's own file\n");
    const fs::path victim = root / "victim" / "VICTIM.DAT";
    fs::create_directories(Gen() / "PUB");
    Link("PUB/NEWFILES.BBS", Gen() / "NEWFILES.BBS", 0);
    fs::create_directories(root / "theirs");
    ASSERT_EQ(chown((root / "theirs").c_str(), 65534, 65534), 0);
    Link(victim, root / "theirs" / "NEWFILES.BBS", 65534);
    const fs::path bin = root / "bin";
    fs::create_directories(bin);
    fs::copy_file(RefreshProgramFile(), bin / "glimlist-refresh");
    const std::string pub = (Gen() / "PUB").string();
    Write("bin/glimlist", "#!/bin/sh\n\"" + ProgramFile() + "\" \"$@\"; code=$?\nmv '" + pub + "' '" + pub +
                              ".old' && ln -s '" + (root / "theirs").string() + "' '" + pub +
                              "' && chown -h 65534:65534 '" + pub + "' || exit 99\nexit $code\n");
    fs::permissions(bin / "glimlist", fs::perms::owner_all);
    RunResult r =
        RunOther((bin / "glimlist-refresh").string(), {"1", "C:\\BBS\\GEN\\NEWFILES.BBS", "HEADER.TXT"}, env, root);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("* " + Shown() + " cannot be replaced (error 5: the link " + HostPath(Gen() / "PUB") +
                         " is user 65534's, not root's, this user's or its folder owner's: it is not followed)"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(ReadAll(victim), "the service's own file\n");
    EXPECT_FALSE(fs::exists(Gen() / "PUB.old" / "NEWFILES.BBS")) << "the old folder was written after all";
}

// The header replaced by a link that another user who may write its folder made, to a file
// only the service's user may read: the file is not read, the bulletin is made as without a
// header and the report says why. A link of root's to the same file is followed.
TEST_F(RefreshLinksRun, AHeaderThatIsAnotherUsersLinkIsNotRead) {
    Write("secret/KEY", "THE SERVICE'S SECRET\r\n");
    fs::permissions(root / "secret" / "KEY", fs::perms::owner_read | fs::perms::owner_write);
    const std::string listing = std::string(35, ' ') + "@X05GAME.ZIP \r\n\r\n" + ZeroStatsTail();
    struct Case {
        const char* what;
        uid_t owner;           // who made the link HEADER.TXT
        std::string bulletin;  // what the bulletin holds
        std::string report;    // the refresh's line on the header ("" for none)
    };
    const Case cases[] = {
        {"another user's link", 65534, listing,
         "* The header HEADER.TXT is not read (error 5: the link HEADER.TXT is user 65534's, not root's, this user's "
         "or its folder owner's: it is not followed): the bulletin is made without it\n"},
        {"root's link", 0, "THE SERVICE'S SECRET\r\n" + listing, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(root / "HEADER.TXT");
        Link(root / "secret" / "KEY", root / "HEADER.TXT", c.owner);
        RunResult r = Refresh();
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(ReadAll(Gen() / "NEWFILES.BBS"), c.bulletin);
        if (!c.report.empty()) {
            EXPECT_NE(r.out.find(c.report), std::string::npos) << r.out;
            // glimlist itself goes on as for a header it cannot find.
            EXPECT_NE(r.out.find("* Specified headerfile ("), std::string::npos) << r.out;
        } else {
            EXPECT_EQ(r.out.find("header"), std::string::npos) << r.out;
        }
    }
}

}  // namespace
}  // namespace e2e
