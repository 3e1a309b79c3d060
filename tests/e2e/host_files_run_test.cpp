// The host's three files from a real file system: SYSTEM, the node's configuration, the
// upload log, presence of the uploaded files, DOS names on POSIX, files opened for reading
// only and read-only media.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "harness.h"

namespace e2e {
namespace {

const std::string kOldBulletin = "an earlier bulletin\r\n";

class SystemRun : public HostTest {};

TEST_F(SystemRun, MissingEmptyOrNotInCapitalsIsNotSet) {
    WriteHost();
    struct Case {
        const char* name;
        std::map<std::string, std::string> vars;  // added after SYSTEM is taken away
    };
    const Case cases[] = {
        {"missing", {}},
        {"empty", {{"SYSTEM", ""}}},
        {"lower case", {{"system", "C:\\BBS"}}},
        {"mixed case", {{"System", "C:\\BBS"}, {"SYSTEm", "C:\\BBS"}}},
        {"name with a blank", {{"SYSTEM ", "C:\\BBS"}}},
    };
    for (const Case& c : cases) {
        env.erase("SYSTEM");
        for (const auto& [name, value] : c.vars) env[name] = value;
        RunResult r = RunWords();
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_EQ(r.out, kBanner + kNoSystem) << c.name;
        for (const auto& [name, value] : c.vars) env.erase(name);
        bool exists = true;
        Bulletin(&exists);
        EXPECT_FALSE(exists) << c.name;
    }
}

// One way the node's configuration can fail, and the report it must give.
struct ConfigCase {
    const char* name;
    std::string system;  // SYSTEM's value
    std::string node;    // the first word
    int configBytes;     // bytes of CONFIG.1 written: -1 none, -2 a directory instead
    bool readOnly;       // CONFIG.1 without any write bit
    bool nativeOnly;     // POSIX names: not under Wine
    std::string report;
    int exitCode;
};

// The case's own name, so that ctest lists each case by it and not by its bytes.
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

class ConfigFailureRun : public HostTest, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(ConfigFailureRun, ReportsOnALineOfItsOwnAndCreatesNothing) {
    const ConfigCase& c = GetParam();
    if (c.nativeOnly && UnderWine()) GTEST_SKIP() << "POSIX names or permission bits";
    WriteLog({{"C:\\FILES\\A.ZIP", Today()}});
    WriteStats();
    Write("HEADER.TXT", "HEADER\r\n");
    const fs::path config = C() / "BBS" / "CONFIG.1";
    if (c.configBytes >= 0)
        WriteHostFile(
            config, ConfigBytes("C:\\BBS\\LOGS", "C:\\BBS\\STATS").substr(0, static_cast<std::size_t>(c.configBytes)));
    if (c.configBytes == -2) fs::create_directories(config);
    if (c.readOnly) fs::permissions(config, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    env["SYSTEM"] = c.system;
    RunResult r = RunWords({c.node, "BULLETIN.TXT", "HEADER.TXT"});
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.out, kBanner + c.report);
    bool exists = true;
    Bulletin(&exists);
    EXPECT_FALSE(exists);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigFailureRun,
    ::testing::Values(
        ConfigCase{"Missing", "C:\\BBS", "1", -1, false, false, "Runtime error 002 at 0002:0020.\r\n", 2},
        ConfigCase{"NodeAsTyped", "C:\\BBS", "01", 10000, false, false, "Runtime error 002 at 0002:0020.\r\n", 2},
        ConfigCase{"MissingDirectory", "C:\\NOPE", "1", 10000, false, false, "Runtime error 003 at 0002:0020.\r\n", 3},
        ConfigCase{"BlankSystemIsADirectoryName", "   ", "1", 10000, false, true, "Runtime error 003 at 0002:0020.\r\n",
                   3},
        ConfigCase{"OneByteShort", "C:\\BBS", "1", 9999, false, false, "Runtime error 100 at 0002:0030.\r\n", 100},
        ConfigCase{"Empty", "C:\\BBS", "1", 0, false, false, "Runtime error 100 at 0002:0030.\r\n", 100},
        ConfigCase{"ReadOnly", "C:\\BBS", "1", 10000, true, false, "Runtime error 005 at 0002:0020.\r\n", 5},
        ConfigCase{"Directory", "C:\\BBS", "1", -2, false, false, "Runtime error 005 at 0002:0020.\r\n", 5}),
    [](const ::testing::TestParamInfo<ConfigCase>& param) { return std::string(param.param.name); });

class ConfigRun : public HostTest {};

TEST_F(ConfigRun, ReadsTheFirst10000BytesOnly) {
    WriteHost();
    WriteHostFile(C() / "BBS" / "CONFIG.1", ConfigBytes("C:\\BBS\\LOGS", "C:\\BBS\\STATS") + "more bytes");
    RunResult r = RunWords();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, NormalConsole());
    EXPECT_EQ(Bulletin(), "HEADER\r\n" + std::string(39, ' ') + "\r\n\r\n" + ZeroStatsTail());
}

TEST_F(ConfigRun, SystemMayBeAPosixPath) {
    WriteHost({{"C:\\FILES\\A.ZIP", Today()}});
    env["SYSTEM"] = HostPath(C() / "BBS");
    RunResult r = RunWords();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, NormalConsole());
}

// An upload log that cannot be opened ends the run before anything is created or changed.
TEST_F(ConfigRun, NoUsableUploadLogLeavesAnEarlierBulletinAlone) {
    struct Case {
        const char* name;
        std::string uploadDir;
        enum { None, ReadOnly, Directory } log;
    };
    const Case cases[] = {
        {"no Upload.dat", "C:\\BBS\\LOGS", Case::None},
        {"read-only Upload.dat", "C:\\BBS\\LOGS", Case::ReadOnly},
        {"Upload.dat is a directory", "C:\\BBS\\LOGS", Case::Directory},
        {"upload directory missing", "C:\\NOPE\\LOGS", Case::None},
        {"upload directory empty", "", Case::None},
    };
    for (const Case& c : cases) {
        fs::remove_all(C() / "BBS");
        WriteConfig("1", c.uploadDir);
        WriteStats();
        Write("HEADER.TXT", "HEADER\r\n");
        Write("BULLETIN.TXT", kOldBulletin);
        const fs::path log = C() / "BBS" / "LOGS" / "UPLOAD.DAT";
        if (c.log == Case::ReadOnly) {
            WriteLog({{"C:\\FILES\\A.ZIP", Today()}});
            fs::permissions(log, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        }
        if (c.log == Case::Directory) fs::create_directories(log);
        RunResult r = RunWords();
        EXPECT_EQ(r.exitCode, 0) << c.name;
        EXPECT_EQ(r.out, kBanner + kNoLog) << c.name;
        EXPECT_EQ(Bulletin(), kOldBulletin) << c.name;
    }
}

class UploadLogRun : public HostTest {};

TEST_F(UploadLogRun, APartialLastRecordEndsTheRunAfterTheWholeOnes) {
    WriteConfig();
    WriteStats();
    Write("HEADER.TXT", "HEADER\r\n");
    struct Case {
        const char* name;
        int records;
        std::size_t tail;
    };
    for (Case c : {Case{"three records and 20 bytes", 3, 20}, Case{"20 bytes", 0, 20}, Case{"150 bytes", 0, 150},
                   Case{"a record and 150 bytes", 1, 150}}) {
        std::vector<HostUpload> uploads(static_cast<std::size_t>(c.records), HostUpload{"C:\\FILES\\A.ZIP", Today()});
        WriteLog(uploads, std::string(c.tail, 'x'));
        RunResult r = RunWords();
        EXPECT_EQ(r.exitCode, 100) << c.name;
        EXPECT_EQ(r.out, kBanner + kProgress + "Runtime error 100 at 0003:0020.\r\n") << c.name;
        bool exists = false;
        const std::string bulletin = Bulletin(&exists);
        EXPECT_TRUE(exists) << c.name;
        EXPECT_EQ(bulletin.find("Today Stats"), std::string::npos) << c.name;
    }
}

TEST_F(UploadLogRun, AnEmptyLogListsNothing) {
    WriteHost();
    RunResult r = RunWords();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, NormalConsole());
    EXPECT_EQ(Bulletin(), "HEADER\r\n" + std::string(39, ' ') + "\r\n\r\n" + ZeroStatsTail());
}

// Which of today's uploads count as present: any entry the path names, found as DOS finds it.
TEST_F(UploadLogRun, PresenceOfTheUploadedFiles) {
    struct Case {
        std::string path;
        const char* colour;
    };
    const Case cases[] = {
        {"C:\\FILES\\HERE.ZIP", "@X07"},    {"C:\\FILES\\GONE.ZIP", "@X05"}, {"C:\\FILES\\here.zip", "@X07"},
        {"c:\\files\\Here.Zip", "@X07"},    {"C:\\FILES\\SUBDIR", "@X07"},   {"C:\\FILES\\.HIDDEN", "@X07"},
        {"C:\\FILES\\*.ZIP", "@X07"},       {"C:\\FILES\\H?RE.ZIP", "@X07"}, {"C:\\FILES\\*.ARJ", "@X05"},
        {"C:\\FILES\\HERE.ZIP\\X", "@X05"}, {"C:\\NODIR\\HERE.ZIP", "@X05"}, {"E:\\NODRIVE\\HERE.ZIP", "@X05"},
    };
    std::vector<HostUpload> uploads;
    for (const Case& c : cases) {
        uploads.push_back({c.path, Today()});
        uploads.push_back({c.path, "01-01-80"});  // not today: passed over
    }
    WriteHost(uploads);
    Write("c/FILES/HERE.ZIP", "x");
    Write("c/FILES/.HIDDEN", "x");
    fs::create_directories(C() / "FILES" / "SUBDIR");
    RunResult r = RunWords();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, NormalConsole());
    // The first ten entries take 74 visible characters (3 spaces on 80), the last two 18.
    std::string first, last;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        (i < 10 ? first : last) += cases[i].colour + cases[i].path.substr(cases[i].path.rfind('\\') + 1) + " ";
    }
    EXPECT_EQ(Bulletin(),
              "HEADER\r\n   " + first + "\r\n" + std::string(30, ' ') + last + "\r\n\r\n" + ZeroStatsTail());
}

TEST_F(UploadLogRun, PresenceCountsSpecialEntries) {
    if (UnderWine()) GTEST_SKIP() << "POSIX symbolic links and FIFOs";
    WriteHost({{"C:\\FILES\\DANGLING", Today()}, {"C:\\FILES\\FIFO", Today()}, {"C:\\FILES\\LOOP", Today()}});
    fs::create_directories(C() / "FILES");
    fs::create_symlink("nowhere", C() / "FILES" / "DANGLING");
    fs::create_symlink("LOOP", C() / "FILES" / "LOOP");
    ASSERT_EQ(mkfifo((C() / "FILES" / "FIFO").c_str(), 0644), 0);
    RunResult r = RunWords();
    EXPECT_EQ(r.exitCode, 0);
    // "@X07DANGLING @X07FIFO @X07LOOP " has 19 visible characters: 30 spaces on 79.
    EXPECT_EQ(Bulletin(),
              "HEADER\r\n" + std::string(30, ' ') + "@X07DANGLING @X07FIFO @X07LOOP \r\n\r\n" + ZeroStatsTail());
}

// A path length byte past the 60 characters the field holds takes the bytes after it, up
// to the end of the 151-byte record and no further.
TEST_F(UploadLogRun, APathLengthPastTheFieldStaysInsideTheRecord) {
    WriteHost({{"C:\\FILES\\A.ZIP", Today(), 255}});
    RunResult r = RunWords();
    EXPECT_EQ(r.exitCode, 0);
    const std::string name = "A.ZIP" + std::string(46, '\0') + "\x08" + Today() + std::string(81, '\0');
    EXPECT_EQ(Bulletin(), "HEADER\r\n@X05" + name + " \r\n\r\n" + ZeroStatsTail());
}

class DosNamesRun : public HostTest {};

// The host writes its names in upper case with backslashes and drive letters; the files
// on this machine may be spelled in any case.
TEST_F(DosNamesRun, FindsTheHostsFilesWhateverTheirCaseAndDrive) {
    fs::remove_all(C() / "BBS");
    WriteHostFile(C() / "bbs" / "config.1", ConfigBytes("c:\\Bbs\\Logs", "D:\\STATS"));
    WriteHostFile(
        C() / "bbs" / "LOGS" / "upload.DAT",
        UploadLogBytes({{"C:\\FILES\\Game.Zip", Today()}, {"d:\\cd\\DOC.TXT", Today()}, {"E:\\CD\\DOC.TXT", Today()}}));
    WriteHostFile(root / "d" / "Stats" / "bbs1.dat", StatsBytes({}));
    Write("c/files/GAME.ZIP", "x");
    Write("d/CD/doc.txt", "x");
    Write("header.txt", "HEADER\r\n");
    env["SYSTEM"] = "c:\\bbs";
    env["GLIMLIST_DRIVE_D"] = HostPath(root / "d");
    env["GLIMLIST_DRIVE_E"] = "";  // empty: the name is kept, and no such directory exists
    RunResult r = RunWords({"1", "BULLETIN.TXT", "HEADER.TXT"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, NormalConsole());
    // "@X07Game.Zip @X07DOC.TXT @X05DOC.TXT " has 25 visible characters: 27 spaces.
    EXPECT_EQ(Bulletin(),
              "HEADER\r\n" + std::string(27, ' ') + "@X07Game.Zip @X07DOC.TXT @X05DOC.TXT \r\n\r\n" + ZeroStatsTail());
}

// Several entries equal to a name ignoring case: the exact spelling, else the smallest in
// byte order.
TEST_F(DosNamesRun, AmongSeveralCaseMatchesTakesTheExactThenTheSmallest) {
    if (UnderWine()) GTEST_SKIP() << "Wine resolves case itself";
    WriteStats();
    Write("HEADER.TXT", "");
    auto log = [&](const std::string& dir, const std::string& file) {
        WriteHostFile(C() / "BBS" / dir / "UPLOAD.DAT", UploadLogBytes({{"C:\\" + file, Today()}}));
    };
    log("BYTE_ORDER", "CONFIG.1");
    log("LOWER", "config.1");
    log("EXACT", "Config.1");
    WriteHostFile(C() / "BBS" / "config.1", ConfigBytes("C:\\BBS\\LOWER", "C:\\BBS\\STATS"));
    WriteHostFile(C() / "BBS" / "CONFIG.1", ConfigBytes("C:\\BBS\\BYTE_ORDER", "C:\\BBS\\STATS"));
    RunResult r = RunWords();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(Bulletin(), std::string(35, ' ') + "@X05CONFIG.1 \r\n\r\n" + ZeroStatsTail());

    WriteHostFile(C() / "BBS" / "Config.1", ConfigBytes("C:\\BBS\\EXACT", "C:\\BBS\\STATS"));
    r = RunWords();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(Bulletin(), std::string(35, ' ') + "@X05Config.1 \r\n\r\n" + ZeroStatsTail());
}

TEST_F(DosNamesRun, NodeIsUsedAsTyped) {
    WriteConfig("01");
    WriteLog({});
    WriteStats({}, "01");
    WriteStats({5, 0, 0, 0, 0}, "1");  // would show if node 1's file were read
    Write("HEADER.TXT", "");
    RunResult r = RunWords({"01", "BULLETIN.TXT", "HEADER.TXT"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(Bulletin(), std::string(39, ' ') + "\r\n\r\n" + ZeroStatsTail("01"));
}

// Every name is cut to 79 characters before it is opened: a long node number names
// C:\BBS\Config.<first 65 characters> and C:\BBS\STATS\Bbs<first 63 characters>, and the
// second statistics line still shows it whole.
TEST_F(DosNamesRun, NamesAreCutAt79Characters) {
    const std::string node = std::string(60, '7') + std::string(40, '8');
    WriteHostFile(C() / "BBS" / ("CONFIG." + node.substr(0, 65)), ConfigBytes("C:\\BBS\\LOGS", "C:\\BBS\\STATS"));
    WriteLog({});
    WriteHostFile(C() / "BBS" / "STATS" / ("BBS" + node.substr(0, 63)), StatsBytes({}));
    Write("HEADER.TXT", "");
    RunResult r = RunWords({node, "BULLETIN.TXT", "HEADER.TXT"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, NormalConsole());
    EXPECT_EQ(Bulletin(), std::string(39, ' ') + "\r\n\r\n" + ZeroStatsTail(node));
}

// ---- The host's files are only read ---------------------------------------------------

// The three host files of node 1 under root/c, and the outcome of a run that cannot use each.
struct HostFileCase {
    const char* what;
    fs::path file;  // under C()
    std::string console;
    int exitCode;
};

std::vector<HostFileCase> HostFileCases() {
    return {
        {"configuration", fs::path("BBS") / "CONFIG.1", kBanner + "Runtime error 005 at 0002:0020.\r\n", 5},
        {"upload log", fs::path("BBS") / "LOGS" / "UPLOAD.DAT", kBanner + kNoLog, 0},
        {"statistics", fs::path("BBS") / "STATS" / "BBS1.DAT",
         kBanner + kProgress + "Runtime error 005 at 0004:0010.\r\n", 5},
    };
}

class ReadOnlyOpenRun : public HostTest {
   protected:
    // The inotify events a run of the program (with the words below) raised on each of the
    // host's files.
    std::map<std::string, std::uint32_t> EventsOfRun(const std::string& program, RunResult& r) {
        std::map<std::string, std::uint32_t> seen;
        int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(fd, 0) << std::strerror(errno);
        std::map<int, std::string> watched;
        for (const HostFileCase& c : HostFileCases()) {
            int wd = inotify_add_watch(fd, (C() / c.file).c_str(), IN_ALL_EVENTS);
            EXPECT_GE(wd, 0) << c.what << ": " << std::strerror(errno);
            watched[wd] = c.what;
        }
        r = RunOther(program, words, env, root);
        // The kernel queues an event as the call happens: all of the run's are there now.
        alignas(inotify_event) char events[65536];
        for (ssize_t n; (n = read(fd, events, sizeof events)) > 0;) {
            for (char* at = events; at < events + n;) {
                auto* e = reinterpret_cast<inotify_event*>(at);
                seen[watched[e->wd]] |= e->mask;
                at += sizeof(inotify_event) + e->len;
            }
        }
        close(fd);
        return seen;
    }

    // The words of every run here: node 1's bulletin from the host's files.
    const std::vector<std::string> words = {"1", "BULLETIN.TXT", "HEADER.TXT"};
};

// A watcher of the host's files (a systemd path unit, a --watch) sees a run open, read and
// close them, never a close after writing, a change or a new attribute: it would take those
// for the host's own writes and start another run, for ever.
TEST_F(ReadOnlyOpenRun, ARunRaisesNoWriteEventOnTheHostsFiles) {
    WriteHost({{"C:\\FILES\\A.ZIP", Today()}});
    struct Program {
        const char* name;
        std::string file;
    };
    std::vector<Program> programs = {{"glimlist", ProgramFile()}};
    if (fs::exists(RefreshProgramFile()) && (!ForeignProgram() || UnderWine())) {
        programs.push_back({"glimlist-refresh", RefreshProgramFile()});
    }
    for (const Program& p : programs) {
        RunResult r;
        std::map<std::string, std::uint32_t> seen = EventsOfRun(p.file, r);
        EXPECT_EQ(r.exitCode, 0) << p.name << ": " << r.out;
        for (const HostFileCase& c : HostFileCases()) {
            const std::uint32_t mask = seen[c.what];
            EXPECT_NE(mask & IN_OPEN, 0u) << p.name << " never opened the " << c.what;
            EXPECT_NE(mask & IN_CLOSE_NOWRITE, 0u) << p.name << " never closed the " << c.what;
            EXPECT_EQ(mask & IN_CLOSE_WRITE, 0u) << p.name << ": the " << c.what << " was closed after a write open";
            EXPECT_EQ(mask & IN_MODIFY, 0u) << p.name << ": the " << c.what << " was changed";
            EXPECT_EQ(mask & IN_ATTRIB, 0u) << p.name << ": the " << c.what << "'s attributes were changed";
        }
    }
}

// A file this user may read but not write (another user's, mode 0644) is refused as an open
// asking for read and write access refuses it, without any open for writing.
TEST_F(ReadOnlyOpenRun, AFileThisUserMayNotWriteIsRefusedAsBefore) {
    if (!CanRunAsNobody()) GTEST_SKIP() << "runs this machine's glimlist as nobody: needs root and setpriv";
    for (const HostFileCase& c : HostFileCases()) {
        fs::remove_all(C());
        fs::remove(root / "BULLETIN.TXT");
        WriteHost({{"C:\\FILES\\A.ZIP", Today()}});
        ASSERT_EQ(GiveToNobody(root, C(), C() / c.file, true), "");  // the file root's own, 0644
        RunResult r = RunAsNobody(ProgramFile(), words, env, root);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what;
        EXPECT_EQ(r.out, c.console) << c.what;
        EXPECT_EQ(fs::exists(root / "BULLETIN.TXT"), c.exitCode != 0 && c.console.find(kProgress) != std::string::npos)
            << c.what;
    }
}

// A file that may only be appended to, or not changed at all (chattr +a, +i), refuses an open
// for writing even to root: the run ends as for a read-only file.
TEST_F(ReadOnlyOpenRun, AnAppendOnlyOrImmutableFileIsRefusedAsBefore) {
    if (UnderWine()) GTEST_SKIP() << "Linux file attributes";
    for (int flag : {FS_APPEND_FL, FS_IMMUTABLE_FL}) {
        for (const HostFileCase& c : HostFileCases()) {
            fs::remove_all(C());
            fs::remove(root / "BULLETIN.TXT");
            WriteHost({{"C:\\FILES\\A.ZIP", Today()}});
            const std::string what = std::string(flag == FS_APPEND_FL ? "append-only " : "immutable ") + c.what;
            int fd = open((C() / c.file).c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            int flags = 0;
            if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 || (flags |= flag, ioctl(fd, FS_IOC_SETFLAGS, &flags)) != 0) {
                int error = errno;
                close(fd);
                GTEST_SKIP() << "cannot make a file " << what << " here: " << std::strerror(error);
            }
            RunResult r = RunWords();
            flags &= ~flag;
            EXPECT_EQ(ioctl(fd, FS_IOC_SETFLAGS, &flags), 0) << std::strerror(errno);
            close(fd);
            EXPECT_EQ(r.exitCode, c.exitCode) << what;
            EXPECT_EQ(r.out, c.console) << what;
        }
    }
}

// A tmpfs mounted over the host's drive C, for read-only and full media. Needs root and
// the right to mount; skips otherwise.
class MountedRun : public HostTest {
   protected:
    void SetUp() override {
        HostTest::SetUp();
        if (UnderWine()) GTEST_SKIP() << "mount tests run on the native build";
        if (mount("tmpfs", C().c_str(), "tmpfs", 0, "size=1m") != 0) {
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        }
        mounted = true;
        fs::create_directories(C() / "BBS");
    }
    void TearDown() override {
        if (mounted) umount2(C().c_str(), MNT_DETACH);
        HostTest::TearDown();
    }
    bool Remount(const char* options) {
        return mount("tmpfs", C().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, options) == 0;
    }
    bool mounted = false;
};

// DOS opens a file on a write-protected disk and only a write fails: the host's files are
// read from a read-only mount, and a bulletin created there fails as a write-protected disk.
TEST_F(MountedRun, HostFilesOnAReadOnlyMount) {
    WriteHost({{"C:\\FILES\\A.ZIP", Today()}});
    Write("c/FILES/A.ZIP", "x");
    ASSERT_TRUE(Remount("size=1m")) << std::strerror(errno);
    RunResult r = RunWords();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, NormalConsole());
    EXPECT_EQ(Bulletin(), "HEADER\r\n" + std::string(36, ' ') + "@X07A.ZIP \r\n\r\n" + ZeroStatsTail());

    r = RunWords({"1", "C:\\OUT.TXT", "HEADER.TXT"});
    EXPECT_EQ(r.exitCode, 150);
    EXPECT_EQ(r.out, kBanner + "Runtime error 150 at 0005:0010.\r\n");
}

// A console sent to a file on a full disk is buffered; the run must not end with 0 when it
// cannot be written out.
TEST_F(MountedRun, AConsoleOnAFullDiskEndsWithTheWritesError) {
    WriteHost();
    {
        std::string block(4096, 'x');
        FILE* filler = std::fopen((C() / "FILLER").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
        }
        std::fclose(filler);
    }
    RunResult r = Wait(Start({}, env, root, C() / "console.txt"));
    EXPECT_EQ(r.exitCode, 101);
}

}  // namespace
}  // namespace e2e
