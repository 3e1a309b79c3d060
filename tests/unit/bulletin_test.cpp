// The bulletin's pieces that need no file: the header line splitter, centring, the fit of
// listing entries and the statistics lines.
#include "bulletin/bulletin.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "centre_line.h"
#include "short_text_checks.h"
#include "text/text_helpers.h"

namespace {

// The header lines the splitter takes from bytes handed over in pieces of the given size.
std::vector<std::string> SplitInPieces(const std::string& bytes, std::size_t piece) {
    HeaderSplit split;
    std::vector<ShortText> lines;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        SplitHeaderBytes(split, std::string_view(bytes).substr(at, piece), lines);
    }
    EndHeaderBytes(split, lines);
    std::vector<std::string> out;
    for (const ShortText& l : lines) out.push_back(S(l));
    return out;
}

struct HeaderCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

TEST(HeaderSplit, LineRulesWhereverTheReadsEnd) {
    const std::string x300(300, 'X'), x255(255, 'X');
    const HeaderCase cases[] = {
        {"empty", "", {}},
        {"CR LF lines", "A\r\nB\r\n", {"A", "B"}},
        {"last line without line end", "A\r\nB", {"A", "B"}},
        {"empty lines", "\r\n\r\n", {"", ""}},
        {"CR only", "A\rB\rC", {"A", "B", "C"}},
        {"CR CR LF", "A\r\r\nB", {"A", "", "B"}},
        {"LF alone is a character", "A\nB\nC\n", {"A\nB\nC\n"}},
        {"LF after a CR LF", "A\r\n\nB", {"A", "\nB"}},
        {"Ctrl-Z first",
         "\x1a"
         "A\r\n",
         {}},
        {"Ctrl-Z at a line start",
         "A\r\n\x1a"
         "B\r\n",
         {"A"}},
        {"Ctrl-Z inside a line",
         "A\r\nCD\x1a"
         "EF\r\nGH",
         {"A", "CD"}},
        {"Ctrl-Z after a CR", "A\r\x1a\nB", {"A"}},
        {"control characters pass", "@X1F\t\x01\x7f\xff\r\n", {"@X1F\t\x01\x7f\xff"}},
        {"300 characters", x300 + "\r\nNEXT\r\n", {x255, "NEXT"}},
        {"255 characters", x255 + "\r\nNEXT", {x255, "NEXT"}},
        {"256 characters", x255 + "Y\r\nNEXT", {x255, "NEXT"}},
        {"254 characters", x255.substr(1) + "\r\nNEXT", {x255.substr(1), "NEXT"}},
        {"cut line ends at the end of the file", x300, {x255}},
        {"Ctrl-Z in the skipped part", x300 + "\x1a\r\nMORE\r\n", {x255}},
        {"skipped part ends in CR LF", x300 + "\r\n\r\nB", {x255, "", "B"}},
        {"LF-only lines longer than 255",
         std::string(200, 'a') + "\n" + std::string(200, 'b') + "\nEND",
         {std::string(200, 'a') + "\n" + std::string(54, 'b')}},
    };
    for (const HeaderCase& c : cases) {
        for (std::size_t piece :
             {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{254}, std::size_t{65536}}) {
            EXPECT_EQ(SplitInPieces(c.bytes, piece), c.lines) << c.name << ", pieces of " << piece;
        }
    }
}

TEST(CentreLine, SpacesFromTheVisibleWidth) {
    struct Case {
        std::string line;
        int width;
        std::size_t spaces;
    };
    const Case cases[] = {
        {"", 79, 39},
        {"", 80, 40},
        {std::string(16, 'A'), 80, 32},
        {std::string(16, 'A'), 79, 31},
        {std::string(17, 'A'), 80, 31},
        {std::string(17, 'A'), 79, 31},
        {std::string(77, 'A'), 79, 1},
        {std::string(78, 'A'), 79, 0},
        {std::string(79, 'A'), 79, 0},
        {std::string(80, 'A'), 79, 0},  // wider than the width
        {std::string(80, 'A'), 80, 0},
        {"@X07GAME.ZIP @X05DOC.TXT ", 79, 31},  // colour codes do not count
        {"@X07A@X12B ", 79, 38},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(S(CentreLine(ShortText(c.line), c.width)), Spaces(c.spaces) + c.line) << c.line << " on " << c.width;
    }
}

TEST(CentreLine, KeepsTheFirst255Characters) {
    std::string codes;
    for (int i = 0; i < 60; ++i) codes += "@X07";  // 240 characters, none of them visible
    std::string line = codes + "ABCDEFGHIJ";       // 250 characters, 10 visible
    EXPECT_EQ(S(CentreLine(ShortText(line), 79)), Spaces(34) + line.substr(0, 221));
}

UploadRecord Upload(const std::string& path) {
    UploadRecord r;
    r.UploadPath = ShortText(path);
    return r;
}

TEST(ListingEntry, ColourByPresenceThenTheFileName) {
    EXPECT_EQ(S(ListingEntry(Upload("C:\\FILES\\GAME.ZIP"), true)), "@X07GAME.ZIP");
    EXPECT_EQ(S(ListingEntry(Upload("C:\\UP\\DOC.TXT"), false)), "@X05DOC.TXT");
    EXPECT_EQ(S(ListingEntry(Upload("C:\\UP\\"), true)), "@X07");
}

// The fit test at its boundary: the line's visible width plus the entry's, at most 79.
TEST(AddListingEntry, JoinsUpTo79AndWritesTheLineBeforeAnEntryThatDoesNotFit) {
    const std::string a38(38, 'A'), b39(39, 'B'), c40(40, 'C');
    Bulletin bulletin;
    AddListingEntry(bulletin, Upload("\\" + a38), false);  // line: 39 visible
    AddListingEntry(bulletin, Upload("\\" + b39), true);   // 39 + 39 = 78: joins, 79
    EXPECT_EQ(bulletin.buffer, "");
    EXPECT_EQ(S(bulletin.listingLine), "@X05" + a38 + " @X07" + b39 + " ");
    AddListingEntry(bulletin, Upload("\\A"), true);  // 79 + 1 = 80: a new line
    EXPECT_EQ(bulletin.buffer, "@X05" + a38 + " @X07" + b39 + " \r\n");
    EXPECT_EQ(S(bulletin.listingLine), "@X07A ");

    Bulletin exact;
    AddListingEntry(exact, Upload("\\" + b39), false);  // 40
    AddListingEntry(exact, Upload("\\" + b39), false);  // 40 + 39 = 79: joins, 80
    AddListingEntry(exact, Upload("\\" + c40), false);
    EXPECT_EQ(exact.buffer, "@X05" + b39 + " @X05" + b39 + " \r\n");  // 80 on 80: no space
    FinishListing(exact);
    EXPECT_EQ(exact.buffer, "@X05" + b39 + " @X05" + b39 + " \r\n" + Spaces(19) + "@X05" + c40 + " \r\n\r\n");
}

// The listing as the rule makes it: each entry measured together with the whole line, the
// line written centred when the next entry does not fit.
std::string ListingByTheRule(const std::vector<UploadRecord>& uploads) {
    std::string out;
    ShortText line;
    for (std::size_t i = 0; i < uploads.size(); ++i) {
        ShortText entry = ListingEntry(uploads[i], i % 3 != 0);
        if (VisibleLength(entry) + VisibleLength(line) > kListingFitLimit && Length(line) > 0) {
            out += S(CentreLine(line, kFullLineCentreWidth)) + "\r\n";
            line = entry + ShortText(" ");
        } else {
            line = line + entry + ShortText(" ");
        }
    }
    return out + S(CentreLine(line, kLastLineCentreWidth)) + "\r\n\r\n";
}

// The bulletin keeps the line's width as entries join it instead of measuring the line again.
// Names holding "@X" pieces make codes across entries ("Q@X " before "@X05" loses "@X @"),
// and lines of short entries pass 255 characters and are cut, inside a code among others:
// the bytes must be the rule's all the same, and the kept width the line's.
TEST(AddListingEntry, KeepsTheLinesWidthAsTheRuleMeasuresIt) {
    std::vector<std::vector<std::string>> runs = {
        {"\\Q@X", "\\R", "\\AB@X", "\\@X07CD", "\\@@X07X12", "\\E@", "\\X05F", "\\@X"},
        std::vector<std::string>(70, "C:\\"),   // entries of width 1 and 5 characters: cut at 255
        std::vector<std::string>(60, "C:\\A"),  // width 2, 6 characters: cut inside "@X07"
    };
    runs[1].push_back("\\" + std::string(40, 'L'));
    runs[2].push_back("\\" + std::string(40, 'L'));
    std::mt19937 random(34);
    const std::string alphabet = "@X07A\\ ";
    std::vector<std::string> mixed;
    for (int i = 0; i < 3000; ++i) {
        std::string path = "\\";
        for (std::size_t n = random() % (i % 50 == 0 ? 60 : 9); n > 0; --n)
            path += alphabet[random() % alphabet.size()];
        mixed.push_back(path);
    }
    runs.push_back(mixed);
    for (const std::vector<std::string>& paths : runs) {
        std::vector<UploadRecord> uploads;
        Bulletin bulletin;
        for (const std::string& path : paths) {
            uploads.push_back(Upload(path));
            AddListingEntry(bulletin, uploads.back(), uploads.size() % 3 != 1);
            ASSERT_EQ(bulletin.listingWidth, VisibleLength(bulletin.listingLine)) << S(bulletin.listingLine);
        }
        FinishListing(bulletin);
        EXPECT_EQ(bulletin.buffer, ListingByTheRule(uploads)) << paths.front();
    }
}

TEST(StatisticsLines, FieldsAndWidths) {
    struct Case {
        NodeStatsRecord stats;
        std::string node, today, record;
    };
    const Case cases[] = {
        {{12, 3456789, 1850, 140, 98765432},
         "2",
         "@X16| Today Stats  - FilesUp:     12 - BytesUp:       3,456,789 - CPS:      1,850 |@X07",
         "@X16| Record Stats - FilesUp:    140 - BytesUp:      98,765,432 - 24hrStats node2 |@X07"},
        {{0, 0, 0, 0, 0},
         "1",
         "@X16| Today Stats  - FilesUp:      0 - BytesUp:               0 - CPS:          0 |@X07",
         "@X16| Record Stats - FilesUp:      0 - BytesUp:               0 - 24hrStats node1 |@X07"},
        {{-1, INT32_MIN, INT16_MIN, -123, -1},
         "12",
         "@X16| Today Stats  - FilesUp:     -1 - BytesUp:  -2,147,483,648 - CPS:    -32,768 |@X07",
         "@X16| Record Stats - FilesUp:  -,123 - BytesUp:              -1 - 24hrStats node12 |@X07"},
        {{INT16_MAX, INT32_MAX, INT16_MAX, 10000, 1000},
         "01",
         "@X16| Today Stats  - FilesUp: 32,767 - BytesUp:   2,147,483,647 - CPS:     32,767 |@X07",
         "@X16| Record Stats - FilesUp: 10,000 - BytesUp:           1,000 - 24hrStats node01 |@X07"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(S(TodayStatsLine(c.stats)), c.today);
        EXPECT_EQ(S(RecordStatsLine(c.stats, ShortText(c.node))), c.record);
    }
}

}  // namespace
