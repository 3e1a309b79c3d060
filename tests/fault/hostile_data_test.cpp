// Host data no sane host writes: length bytes of 255, logs and headers of random bytes,
// names with NUL bytes and bytes above 127, names that are "..", "*" or "?". The run must
// neither crash nor read outside a record, and end as for any other data of that shape.
#include <random>

#include "host_snapshot.h"

namespace e2e {
namespace {

const std::string kMissingHeader = HeaderNotFound("HEADER.TXT");

std::string RandomBytes(std::size_t n, unsigned seed, const std::string& without = "") {
    std::mt19937 random(seed);
    std::string bytes;
    bytes.reserve(n);
    while (bytes.size() < n) {
        char c = static_cast<char>(random() & 0xFF);
        if (without.find(c) == std::string::npos) bytes += c;
    }
    return bytes;
}

std::string Report(int number, const char* where) {
    char text[64];
    std::snprintf(text, sizeof text, "Runtime error %03d at %s.\r\n", number, where);
    return text;
}

class HostileData : public HostTest {
   protected:
    std::map<std::string, std::string> HostFiles() const { return FilesUnder(C(), {root / "HEADER.TXT"}); }
};

// Every length byte 255: the texts stop at the end of their record, and the names built
// from them are cut to 79 characters before they are looked for.
TEST_F(HostileData, LengthBytesOf255) {
    WriteStats();
    Write("HEADER.TXT", "HEADER\r\n");
    // A configuration record of 0xFF bytes: the log's name is 79 bytes of 0xFF, not there.
    WriteHostFile(C() / "BBS" / "CONFIG.1", std::string(kNodeConfigRecordSize, '\xFF'));
    RunResult r = RunWords();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, kBanner + kNoLog);

    // A statistics folder whose length byte reaches past its name: the file's name is
    // C:\BBS\STATS and 67 bytes of 0xFF, which no file has.
    std::string config = ConfigBytes("C:\\BBS\\LOGS", "C:\\BBS\\STATS");
    config[kStatsDirOffset] = '\xFF';
    std::fill(config.begin() + kStatsDirOffset + 13, config.begin() + kStatsDirOffset + 256, '\xFF');
    WriteHostFile(C() / "BBS" / "CONFIG.1", config);
    // A log whose every byte is 0xFF: paths reach to the record's end, no date is today's.
    WriteHostFile(C() / "BBS" / "LOGS" / "UPLOAD.DAT", std::string(40 * kUploadRecordSize, '\xFF'));
    auto before = HostFiles();
    r = RunWords();
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, kBanner + kProgress + Report(2, "0004:0010"));
    // The header and the empty listing are still in the bulletin's buffer when the missing
    // statistics file ends the run: the bulletin is created and left empty.
    EXPECT_EQ(Bulletin(), "");
    EXPECT_EQ(ChangedFiles(before, HostFiles()), "");
}

// A log of random bytes, every third record dated today: its names (NUL, CR, LF, "@X",
// bytes above 127) are listed as they stand, and the run ends normally.
TEST_F(HostileData, ALogOfRandomBytes) {
    std::string log = RandomBytes(3000 * kUploadRecordSize, 1997);
    const std::string today = Today();
    for (std::size_t r = 0; r < 3000; r += 3) {
        log[r * kUploadRecordSize + kUploadDateOffset] = 8;
        log.replace(r * kUploadRecordSize + kUploadDateOffset + 1, 8, today);
    }
    WriteHost();
    WriteHostFile(C() / "BBS" / "LOGS" / "UPLOAD.DAT", log);
    auto before = HostFiles();
    RunResult r = RunWords();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, NormalConsole());
    std::string bulletin = Bulletin();
    EXPECT_EQ(bulletin.substr(0, 8), "HEADER\r\n");
    ASSERT_GT(bulletin.size(), 20000u);
    EXPECT_EQ(bulletin.substr(bulletin.size() - ZeroStatsTail().size()), ZeroStatsTail());
    EXPECT_EQ(ChangedFiles(before, HostFiles()), "");

    // The same log with a piece of a record after the last whole one.
    WriteHostFile(C() / "BBS" / "LOGS" / "UPLOAD.DAT", log + RandomBytes(100, 7));
    r = RunWords();
    EXPECT_EQ(r.exitCode, 100);
    EXPECT_EQ(r.out, kBanner + kProgress + Report(100, "0003:0020"));
}

// Megabytes of header without a CR: one line, its first 255 bytes; the rest is skipped up
// to the end of the file, or up to a Ctrl-Z, which ends the input inside the skipped part too.
TEST_F(HostileData, AHeaderOfRandomBytesWithoutCr) {
    WriteHost();
    const std::string tail = std::string(39, ' ') + "\r\n\r\n" + ZeroStatsTail();
    std::string withCtrlZ = RandomBytes(3 << 20, 6, "\r\x1A");
    for (std::size_t at = 1000; at < withCtrlZ.size(); at += 100000) withCtrlZ[at] = '\x1A';
    for (const std::string& header : {RandomBytes(3 << 20, 5, "\r\x1A"), withCtrlZ}) {
        Write("HEADER.TXT", header);
        RunResult r = RunWords();
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, NormalConsole());
        EXPECT_EQ(Bulletin(), header.substr(0, 255) + "\r\n" + tail);
    }
}

// Names with a NUL (the name ends there, as DOS reads it), bytes above 127 (passed as they
// stand) and more than 79 characters (cut before the search; the listing shows them whole).
TEST_F(HostileData, NamesWithNulHighBytesAndPast79Characters) {
    const std::string high = "\xC9\xCD\xBB\xE9";
    // How the files and the word are named on this machine: Windows takes the host's bytes
    // through the OEM code page (437), so under Wine they are the UTF-8 of those characters.
    const std::string unixHigh = UnderWine() ? "\u2554\u2550\u2557\u0398" : high;
    // A path of 98 characters reaches over the date field, whose bytes it then holds; the
    // search uses its first 79 characters.
    const HostUpload longUpload = {"C:\\FILES\\L" + std::string(88, 'o'), Today(), 98};
    const std::string longPath = UploadLogBytes({longUpload}).substr(1, 98);
    WriteHost({
        {std::string("C:\\FILES\\A.ZIP\0TRAIL", 20), Today()},
        {"C:\\FILES\\" + high + ".ZIP", Today()},
        longUpload,
    });
    const std::string longName = longPath.substr(9);
    Write("c/FILES/A.ZIP", "x");
    Write("c/FILES/" + unixHigh + ".ZIP", "x");
    Write("c/FILES/" + longPath.substr(9, 70), "x");
    // A node number above 127 names its own files, and appears in the record line.
    WriteConfig(unixHigh);
    WriteStats({}, unixHigh);
    RunResult r = RunWords({unixHigh, "BULLETIN.TXT", "HEADER.TXT"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, NormalConsole());
    // 21 visible characters on a full line (80), the long name alone on the last (79).
    std::string listing = std::string(29, ' ') + "@X07A.ZIP" + std::string(1, '\0') + "TRAIL @X07" + high +
                          ".ZIP \r\n@X07" + longName + " \r\n\r\n";
    std::string bulletin = Bulletin();
    EXPECT_EQ(bulletin.substr(0, 8 + listing.size()), "HEADER\r\n" + listing);
    EXPECT_NE(bulletin.find("24hrStats node" + high + " |@X07\r\n"), std::string::npos);
}

// "..", "*" and "?" where names go: the log's paths are searched as patterns, the words
// name files that do not exist, or a folder, which cannot be a record file or a bulletin.
TEST_F(HostileData, DotDotAndWildcardNames) {
    WriteHost({{"C:\\FILES\\..", Today()},
               {"C:\\FILES\\*", Today()},
               {"C:\\FILES\\?.ZIP", Today()},
               {"C:\\NONE\\*", Today()}});
    Write("c/FILES/A.ZIP", "x");
    auto before = HostFiles();
    RunResult r = RunWords();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, NormalConsole());
    // ".. * ?.ZIP * " has 13 visible characters: 33 spaces on 79.
    EXPECT_EQ(Bulletin(),
              "HEADER\r\n" + std::string(33, ' ') + "@X07.. @X07* @X07?.ZIP @X05* \r\n\r\n" + ZeroStatsTail());

    struct Case {
        std::vector<std::string> words;
        int exitCode;
        std::string console;
    };
    // Windows refuses a wildcard in a name to open as an invalid name (123).
    const int wildcard = UnderWine() ? 123 : 2;
    const Case cases[] = {
        {{"..", "BULLETIN.TXT", "HEADER.TXT"}, 2, kBanner + Report(2, "0002:0020")},               // Config...
        {{"*", "BULLETIN.TXT", "HEADER.TXT"}, wildcard, kBanner + Report(wildcard, "0002:0020")},  // no pattern
        {{"?", "BULLETIN.TXT", "HEADER.TXT"}, wildcard, kBanner + Report(wildcard, "0002:0020")},
        {{"1", "..", "HEADER.TXT"}, 5, kBanner + Report(5, "0005:0010")},  // a folder as the bulletin
        {{"1", "BULLETIN.TXT", ".."}, 0, kBanner + HeaderNotFound("..") + kProgress + kDone},
        {{"1", "BULLETIN.TXT", "*"}, 0, kBanner + HeaderNotFound("*") + kProgress + kDone},
        {{"1", "BULLETIN.TXT", "?"}, 0, kBanner + HeaderNotFound("?") + kProgress + kDone},
    };
    for (const Case& c : cases) {
        r = RunWords(c.words);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.words[0] << " " << c.words[1] << " " << c.words[2];
        EXPECT_EQ(r.out, c.console) << c.words[0] << " " << c.words[1] << " " << c.words[2];
        EXPECT_EQ(ChangedFiles(before, HostFiles()), "");
    }
}

class HostileVolume : public HostTest {};

// A log that names a new missing folder in every record: what the run remembers of folders
// that do not exist stays bounded, so 300,000 of them fit in an address space of 100 MB
// (remembering every one took about 450 bytes a record).
TEST_F(HostileVolume, ALogOfDistinctMissingFoldersRunsInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs far more address space than the program";
#endif
    if (Emulated()) GTEST_SKIP() << "the emulator's own mappings count against the address-space limit";
    std::vector<HostUpload> uploads;
    for (int i = 0; i < 300000; ++i) uploads.push_back({"C:\\FILES\\D" + std::to_string(i) + "\\F.ZIP", Today()});
    WriteHost(uploads);
    fs::create_directories(C() / "FILES");
    RunResult r = RunLimited("--as=100000000", {"1", "BULLETIN.TXT", "HEADER.TXT"}, env, root);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, NormalConsole());
}

}  // namespace
}  // namespace e2e
