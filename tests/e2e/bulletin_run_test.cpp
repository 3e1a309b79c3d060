// The bulletin, byte for byte: the header copy, the wrapped and centred listing, the
// statistics block, the trailer and the closing line, and the ways writing it can fail.
#include "harness.h"

namespace e2e {
namespace {

std::string Spaces(std::size_t n) { return std::string(n, ' '); }
std::string Name(std::size_t n, char c) { return std::string(n, c); }

// One of today's uploads in a listing case: its file name, and whether the file is there.
struct Upload {
    std::string name;
    bool present = false;
};

// "@X07" or "@X05", the name, the space after it.
std::string Entry(const Upload& u) { return (u.present ? "@X07" : "@X05") + u.name + " "; }
std::string Entries(const std::vector<Upload>& uploads) {
    std::string s;
    for (const Upload& u : uploads) s += Entry(u);
    return s;
}

struct ListingCase {
    const char* name;
    std::vector<Upload> uploads;
    std::vector<std::string> lines;  // the listing lines as written, without CR LF
};

std::vector<ListingCase> ListingCases() {
    const Upload a38{Name(38, 'A')}, b38{Name(38, 'B')}, b39{Name(39, 'B')}, c39{Name(39, 'C')}, c40{Name(40, 'C')};
    std::vector<Upload> many;
    for (int i = 1; i <= 21; ++i) {
        // Appended in place: GCC 12 at -O3 sees a false overlap in "U" + std::string(...).
        std::string name = i < 10 ? "U0" : "U";
        name += std::to_string(i);
        name += ".ZIP";
        many.push_back({name, i % 2 == 1});
    }
    std::vector<Upload> firstTen(many.begin(), many.begin() + 10), secondTen(many.begin() + 10, many.begin() + 20);
    // A name made mostly of colour codes: 51 characters, 7 of them visible.
    std::string codes;
    for (int i = 0; i < 11; ++i) codes += "@X01";
    const Upload coded{codes + "ABCDEFG"};
    const std::string e = "@X05" + coded.name;
    return {
        {"no uploads today", {}, {Spaces(39)}},
        {"one entry", {{"NEW.ZIP"}}, {Spaces(35) + "@X05NEW.ZIP "}},
        // 78 visible: 1 space on 80 (none on 79); the last line, 4 visible: 37 on 79 (38 on 80).
        {"full line on 80, last line on 79", {a38, b38, {"CDE"}}, {" " + Entries({a38, b38}), Spaces(37) + "@X05CDE "}},
        // 40 + 39 = 79 joins and makes 80; the next entry starts a line.
        {"line of exactly 80 before another entry", {b39, c39, {"X"}}, {Entries({b39, c39}), Spaces(38) + "@X05X "}},
        {"80 does not fit", {b39, c40}, {Spaces(20) + Entries({b39}), Spaces(19) + Entries({c40})}},
        {"last line of 80", {b39, c39}, {Entries({b39, c39})}},
        {"last line of 79", {b39, a38}, {Entries({b39, a38})}},
        {"last line of 78", {b39, {Name(37, 'D')}}, {Entries({b39, {Name(37, 'D')}})}},
        {"last line of 77", {b39, {Name(36, 'D')}}, {" " + Entries({b39, {Name(36, 'D')}})}},
        {"several full lines", many, {Entries(firstTen), Entries(secondTen), Spaces(35) + "@X07U21.ZIP "}},
        // The name counts 6 wide ("AB.ZIP"), is written whole.
        {"name holding a colour code", {{"A@X12B.ZIP", true}}, {Spaces(36) + "@X07A@X12B.ZIP "}},
        // The marker at the end of a name takes the space and the "@" of the next entry
        // with it: the line measures 9 ("NAMEX05B "), not the sum of its entries.
        {"name ending in the marker", {{"NAME@X"}, {"B"}}, {Spaces(35) + "@X05NAME@X @X05B "}},
        {"code-page bytes pass unchanged", {{"\x8ERGER.ZIP"}}, {Spaces(34) + "@X05\x8ERGER.ZIP "}},
        {"same file twice", {{"A.ZIP"}, {"A.ZIP"}}, {Spaces(33) + "@X05A.ZIP @X05A.ZIP "}},
        // Each entry and its space are 56 characters, 8 visible: the fifth passes 255
        // characters and is cut to "@X05@X01@X01@X01@X01@X01@X01@X0" (nothing visible),
        // the sixth finds no room left. The line measures 32; centred, it is cut again.
        {"listing line cut at 255 characters",
         {coded, coded, coded, coded, coded, coded},
         {Spaces(23) + e + " " + e + " " + e + " " + e + " " + e.substr(0, 8)}},
    };
}

class ListingRun : public HostTest {};

TEST_F(ListingRun, WrapsAndCentresTodaysUploads) {
    for (const ListingCase& c : ListingCases()) {
        fs::remove_all(C() / "FILES");
        std::vector<HostUpload> log;
        for (const Upload& u : c.uploads) {
            log.push_back({"C:\\FILES\\" + u.name, Today()});
            log.push_back({"C:\\FILES\\" + u.name, "01-01-80"});  // not today: passed over
            if (u.present) Write("c/FILES/" + u.name, "x");
        }
        WriteHost(log, "");
        RunResult r = RunWords();
        EXPECT_EQ(r.exitCode, 0) << c.name;
        EXPECT_EQ(r.out, NormalConsole()) << c.name;
        std::string listing;
        for (const std::string& line : c.lines) listing += line + "\r\n";
        EXPECT_EQ(Bulletin(), listing + "\r\n" + ZeroStatsTail()) << c.name;
    }
}

struct HeaderCase {
    const char* name;
    std::string bytes;
    std::string copied;  // the header section of the bulletin
};

class HeaderRun : public HostTest {};

TEST_F(HeaderRun, CopiesTheHeaderByItsLineRules) {
    const std::string x300(300, 'X'), x255(255, 'X');
    // 655 lines of 100 bytes, then a line whose CR is the last byte of the first 64 KiB read
    // and whose LF is the first byte of the next.
    std::string straddling;
    for (int i = 0; i < 655; ++i) straddling += std::string(98, 'L') + "\r\n";
    straddling += std::string(35, 'T') + "\r\nLAST\r\n";
    const HeaderCase cases[] = {
        {"empty", "", ""},
        {"CR LF lines with colour codes and tabs", "@X1F\tTITLE@X07\r\n\r\nend\r\n", "@X1F\tTITLE@X07\r\n\r\nend\r\n"},
        {"Ctrl-Z first",
         "\x1a"
         "HEADER\r\n",
         ""},
        {"Ctrl-Z inside a line",
         "ONE\r\nTW\x1a"
         "O\r\nTHREE\r\n",
         "ONE\r\nTW\r\n"},
        {"CR only", "A\rB\rC\r", "A\r\nB\r\nC\r\n"},
        {"CR CR LF", "A\r\r\nB\r\n", "A\r\n\r\nB\r\n"},
        {"LF only", "A\nB\nC\n", "A\nB\nC\n\r\n"},
        {"300-character line", x300 + "\r\nNEXT\r\n", x255 + "\r\nNEXT\r\n"},
        {"last line without line end", "A\r\nB", "A\r\nB\r\n"},
        {"CR LF split over two reads", straddling, straddling},
    };
    WriteConfig();
    WriteLog({});
    WriteStats();
    for (const HeaderCase& c : cases) {
        Write("HEADER.TXT", c.bytes);
        RunResult r = RunWords();
        EXPECT_EQ(r.exitCode, 0) << c.name;
        EXPECT_EQ(r.out, NormalConsole()) << c.name;
        EXPECT_EQ(Bulletin(), c.copied + Spaces(39) + "\r\n\r\n" + ZeroStatsTail()) << c.name;
    }
}

TEST_F(HeaderRun, AHeaderThatCannotBeOpenedIsNamedAndLeftOut) {
    WriteConfig();
    WriteLog({{"C:\\FILES\\A.ZIP", Today()}});
    WriteStats();
    const std::string longName = "NO\\SUCH\\" + std::string(90, 'H') + ".TXT";
    fs::create_directories(root / "ADIR");
    for (const std::string& header : {std::string("MISSING.TXT"), longName, std::string("ADIR")}) {
        RunResult r = RunWords({"1", "BULLETIN.TXT", header});
        EXPECT_EQ(r.exitCode, 0) << header;
        EXPECT_EQ(r.out, kBanner + HeaderNotFound(header) + kProgress + kDone) << header;
        EXPECT_EQ(Bulletin(), Spaces(36) + "@X05A.ZIP \r\n\r\n" + ZeroStatsTail()) << header;
    }
}

TEST_F(HeaderRun, AReadOnlyHeaderIsCopied) {
    WriteHost({}, "HEAD\r\n");
    fs::permissions(root / "HEADER.TXT", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    RunResult r = RunWords();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, NormalConsole());
    EXPECT_EQ(Bulletin(), "HEAD\r\n" + Spaces(39) + "\r\n\r\n" + ZeroStatsTail());
}

// The header named is the bulletin itself, just emptied: no header lines and no message.
TEST_F(HeaderRun, HeaderNamedLikeTheBulletin) {
    WriteHost({}, "");
    Write("BULLETIN.TXT", "an earlier bulletin\r\n");
    RunResult r = RunWords({"1", "BULLETIN.TXT", "BULLETIN.TXT"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, NormalConsole());
    EXPECT_EQ(Bulletin(), Spaces(39) + "\r\n\r\n" + ZeroStatsTail());
}

class StatisticsRun : public HostTest {};

TEST_F(StatisticsRun, TheTwoLinesTheTrailerAndTheClosingLine) {
    struct Case {
        const char* name;
        NodeStatsRecord stats;
        std::string node, today, record;
    };
    const Case cases[] = {
        {"example",
         {12, 3456789, 1850, 140, 98765432},
         "2",
         "@X16| Today Stats  - FilesUp:     12 - BytesUp:       3,456,789 - CPS:      1,850 |@X07",
         "@X16| Record Stats - FilesUp:    140 - BytesUp:      98,765,432 - 24hrStats node2 |@X07"},
        {"all zero",
         {},
         "1",
         "@X16| Today Stats  - FilesUp:      0 - BytesUp:               0 - CPS:          0 |@X07",
         "@X16| Record Stats - FilesUp:      0 - BytesUp:               0 - 24hrStats node1 |@X07"},
        {"negative",
         {-1, INT32_MIN, -12, INT16_MIN, -1234},
         "12",
         "@X16| Today Stats  - FilesUp:     -1 - BytesUp:  -2,147,483,648 - CPS:        -12 |@X07",
         "@X16| Record Stats - FilesUp: -32,768 - BytesUp:          -1,234 - 24hrStats node12 |@X07"},
        {"five digits",
         {INT16_MAX, INT32_MAX, 10000, 12345, 100000},
         "123",
         "@X16| Today Stats  - FilesUp: 32,767 - BytesUp:   2,147,483,647 - CPS:     10,000 |@X07",
         "@X16| Record Stats - FilesUp: 12,345 - BytesUp:         100,000 - 24hrStats node123 |@X07"},
    };
    for (const Case& c : cases) {
        WriteConfig(c.node);
        WriteLog({});
        WriteStats(c.stats, c.node);
        Write("HEADER.TXT", "");
        RunResult r = RunWords({c.node, "BULLETIN.TXT", "HEADER.TXT"});
        EXPECT_EQ(r.exitCode, 0) << c.name;
        EXPECT_EQ(r.out, NormalConsole()) << c.name;
        const std::string bulletin = Bulletin();
        EXPECT_EQ(bulletin, Spaces(39) + "\r\n\r\n" + c.today + "\r\n" + c.record + "\r\n" + kTrailer + kClosing)
            << c.name;
        ASSERT_GE(bulletin.size(), 3u);
        EXPECT_EQ(bulletin.substr(bulletin.size() - 3), std::string("\x01\r\n")) << "the last three bytes";
        EXPECT_EQ(bulletin.find('\x1a'), std::string::npos) << "no end-of-file mark";
    }
}

TEST_F(StatisticsRun, StatisticsFileOfExactlyOrMoreThanOneRecord) {
    WriteHost();
    const NodeStatsRecord stats{1, 2, 3, 4, 5};
    for (const std::string& extra : {std::string(), std::string("x"), std::string(350, '\xff')}) {
        Write("c/BBS/STATS/BBS1.DAT", StatsBytes(stats) + extra);
        RunResult r = RunWords();
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_NE(Bulletin().find("FilesUp:      1 - BytesUp:               2 - CPS:          3"), std::string::npos);
    }
}

// The statistics are read after the listing: a failure continues the progress line and
// leaves the bulletin without its statistics block.
TEST_F(StatisticsRun, AFailingStatisticsFileEndsTheRunAfterTheListing) {
    struct Case {
        const char* name;
        std::string statsDir;
        int bytes;  // -1 none, -2 a directory
        bool readOnly;
        std::string report;
        int exitCode;
    };
    const Case cases[] = {
        {"missing", "C:\\BBS\\STATS", -1, false, "Runtime error 002 at 0004:0010.\r\n", 2},
        {"directory missing", "C:\\BBS\\NOPE", -1, false, "Runtime error 003 at 0004:0010.\r\n", 3},
        {"349 bytes", "C:\\BBS\\STATS", 349, false, "Runtime error 100 at 0004:0020.\r\n", 100},
        {"empty", "C:\\BBS\\STATS", 0, false, "Runtime error 100 at 0004:0020.\r\n", 100},
        {"read-only", "C:\\BBS\\STATS", 350, true, "Runtime error 005 at 0004:0010.\r\n", 5},
        {"a directory", "C:\\BBS\\STATS", -2, false, "Runtime error 005 at 0004:0010.\r\n", 5},
    };
    for (const Case& c : cases) {
        fs::remove_all(C() / "BBS");
        WriteConfig("1", "C:\\BBS\\LOGS", c.statsDir);
        WriteLog({{"C:\\FILES\\A.ZIP", Today()}});
        Write("HEADER.TXT", "HEADER\r\n");
        const fs::path stats = C() / "BBS" / "STATS" / "BBS1.DAT";
        fs::create_directories(stats.parent_path());
        if (c.bytes >= 0) WriteHostFile(stats, StatsBytes({}).substr(0, static_cast<std::size_t>(c.bytes)));
        if (c.bytes == -2) fs::create_directories(stats);
        if (c.readOnly) fs::permissions(stats, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        RunResult r = RunWords();
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(r.out, kBanner + kProgress + c.report) << c.name;
        bool exists = false;
        const std::string bulletin = Bulletin(&exists);
        EXPECT_TRUE(exists) << c.name;
        EXPECT_EQ(bulletin.find("Today Stats"), std::string::npos) << c.name;
    }
}

class OutputRun : public HostTest {};

TEST_F(OutputRun, ABulletinThatCannotBeCreatedEndsTheRunBeforeTheHeader) {
    WriteHost({{"C:\\FILES\\A.ZIP", Today()}});
    fs::create_directories(root / "ADIR");
    struct Case {
        std::string output;
        std::string report;
        int exitCode;
    };
    const Case cases[] = {
        {"NODIR\\BULLETIN.TXT", "Runtime error 003 at 0005:0010.\r\n", 3},
        {"C:\\NODIR\\DEEPER\\BULLETIN.TXT", "Runtime error 003 at 0005:0010.\r\n", 3},
        {"ADIR", "Runtime error 005 at 0005:0010.\r\n", 5},
    };
    for (const Case& c : cases) {
        RunResult r = RunWords({"1", c.output, "HEADER.TXT"});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.output;
        EXPECT_EQ(r.out, kBanner + c.report) << c.output;
    }
}

TEST_F(OutputRun, AReadOnlyBulletinIsRefusedAndLeftAlone) {
    WriteHost();
    Write("BULLETIN.TXT", "an earlier bulletin\r\n");
    fs::permissions(root / "BULLETIN.TXT", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    RunResult r = RunWords();
    EXPECT_EQ(r.exitCode, 5);
    EXPECT_EQ(r.out, kBanner + "Runtime error 005 at 0005:0010.\r\n");
    EXPECT_EQ(Bulletin(), "an earlier bulletin\r\n");
}

// Both names are cut to 79 characters before the open and the create; the drive letter of
// the bulletin's name is mapped like any other.
TEST_F(OutputRun, BulletinAndHeaderNamesAreCutAt79Characters) {
    WriteHost({}, "");
    Write(std::string(79, 'H'), "HEAD\r\n");
    const std::string output = "C:\\" + std::string(97, 'B');
    RunResult r = RunWords({"1", output, std::string(100, 'H')});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, NormalConsole());
    EXPECT_EQ(ReadAll(C() / std::string(76, 'B')), "HEAD\r\n" + Spaces(39) + "\r\n\r\n" + ZeroStatsTail());
}

// An existing bulletin spelled in another case is emptied and reused, not joined by a second.
TEST_F(OutputRun, AnExistingBulletinInAnotherCaseIsReused) {
    WriteHost({}, "");
    Write("out/bulletin.txt", std::string(1000, 'o'));
    RunResult r = RunWords({"1", "OUT\\BULLETIN.TXT", "HEADER.TXT"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(ReadAll(root / "out" / "bulletin.txt"), Spaces(39) + "\r\n\r\n" + ZeroStatsTail());
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(root / "out")) files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);
}

}  // namespace
}  // namespace e2e
