// A line at a time: the reader's pieces of long lines, a line shown from pieces cut anywhere
// as from the whole line, code page 437 from the table, and the picture's screen edges.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "glimview/cp437.h"
#include "glimview/input.h"
#include "glimview/picture_screen.h"
#include "glimview/render.h"
#include "render_whole.h"

#if __has_include(<iconv.h>)
#include <iconv.h>
#endif

namespace {

// What the reader hands out for the bytes: each piece, then "|" and its line end, then "/".
std::string PiecesOf(const std::string& bytes) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        ADD_FAILURE() << "no temporary file: " << std::strerror(errno);
        return {};
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    LineReader reader = ReadLinesOf(file);
    std::string seen;
    std::string_view piece, lineEnd;
    while (NextPiece(reader, piece, lineEnd)) {
        seen += (piece.size() > 16 ? std::to_string(piece.size()) + " bytes" : std::string(piece)) + "|" +
                std::string(lineEnd) + "/";
    }
    EXPECT_EQ(reader.error, 0);
    std::fclose(file);
    return seen;
}

// Lines come whole with their own line ends; a line longer than a piece comes in pieces of
// kLinePiece bytes, and a CR is never parted from the LF after it.
TEST(GlimviewLineReader, LongLinesComeInPieces) {
    const std::string cap(kLinePiece, 'a');
    const std::string capBytes = std::to_string(kLinePiece) + " bytes";
    const struct {
        const char* name;
        std::string bytes;
        std::string pieces;
    } cases[] = {
        {"CR LF and LF line ends", "A\r\nB\nC", "A|\r\n/B|\n/C|/"},
        {"an empty file", "", ""},
        {"empty lines", "\r\n\n", "|\r\n/|\n/"},
        {"a CR alone stays in the line", "A\rB\r\n", "A\rB|\r\n/"},
        {"a line of a piece's length is one piece", cap + "\r\nB", capBytes + "|\r\n/B|/"},
        {"one byte more is two pieces", cap + "b\r\n", capBytes + "|/b|\r\n/"},
        {"two pieces and a bit", cap + cap + "xyz\n", capBytes + "|/" + capBytes + "|/xyz|\n/"},
        {"a CR at a piece's end waits for its LF", cap.substr(1) + "\r\n",
         std::to_string(kLinePiece - 1) + " bytes|\r\n/"},
        {"and at a longer line's cut", cap + "\r\nB", capBytes + "|\r\n/B|/"},
        {"a CR at the cut of a line that goes on", cap.substr(1) + "\rzz\n",
         std::to_string(kLinePiece - 1) + " bytes|/\rzz|\n/"},
        {"a long last line without a line end", cap + "tail", capBytes + "|/tail|/"},
    };
    for (const auto& c : cases) EXPECT_EQ(PiecesOf(c.bytes), c.pieces) << c.name;
}

// A read that fails says why, on every system: a file open for writing only, and a folder read
// as a file where the system opens one (Windows refuses to).
TEST(GlimviewLineReader, AFailedReadGivesTheSystemsReason) {
    const std::string writeOnly = testing::TempDir() + "glimview-write-only.txt";
    const struct {
        const char* name;
        std::FILE* file;
        int error;
    } cases[] = {
        {"a file open for writing only", std::fopen(writeOnly.c_str(), "wb"), EBADF},
        {"a folder", std::fopen("/", "rb"), EISDIR},
    };
    for (const auto& c : cases) {
        if (c.file == nullptr) {
            EXPECT_STREQ(c.name, "a folder") << "cannot open " << c.name;
            continue;
        }
        LineReader reader = ReadLinesOf(c.file);
        std::string_view piece, lineEnd;
        EXPECT_FALSE(NextPiece(reader, piece, lineEnd)) << c.name;
        EXPECT_EQ(reader.error, c.error) << c.name;
        std::fclose(c.file);
    }
    std::remove(writeOnly.c_str());
}

// Every output shows a line cut into two pieces anywhere, in a colour code, a sequence or a
// string, exactly as it shows the whole line.
TEST(GlimviewPieces, ALineCutAnywhereShowsAsTheWholeLine) {
    const std::string line =
        "@X1FA\x1b[1;33mB@X2\x1b]0;T\x07"
        "C@@X0E\x1b[5C\xC9@X7";
    for (ViewMode mode : {ViewMode::Plain, ViewMode::Ansi, ViewMode::Html, ViewMode::AnsiArt}) {
        std::string whole;
        ViewRun one = StartView(mode, "t", whole);
        AddToView(one, line, "\r\n", whole);
        AddToView(one, "Z", "", whole);
        FinishView(one, whole);
        for (std::size_t cut = 0; cut <= line.size(); ++cut) {
            std::string pieces;
            ViewRun two = StartView(mode, "t", pieces);
            AddToView(two, line.substr(0, cut), "", pieces);
            AddToView(two, line.substr(cut), "\r\n", pieces);
            AddToView(two, "Z", "", pieces);
            FinishView(two, pieces);
            EXPECT_EQ(pieces, whole) << "mode " << static_cast<int>(mode) << ", cut at " << cut;
        }
    }
    // And the whole line is what it should be: the colours, the kept sequences, the text.
    EXPECT_EQ(RenderPlain(line + "\r\nZ"), "AB@X2C@╔@X7\nZ");
}

// An opener of a string that nothing closes takes in the rest of its line only, in every output.
TEST(GlimviewPieces, AStringNothingClosesEndsAtItsLine) {
    const struct {
        const char* name;
        std::string opener;
    } openers[] = {
        {"OSC", "\x1b]"},
        {"DCS", "\x1bP"},
        {"SOS", "\x1bX"},
        {"PM", "\x1b^"},
        {"APC", "\x1b_"},
        {"ESC k", "\x1bk"},
        {"quoted CSI", "\x1b[0;\"DIR"},
    };
    for (const auto& o : openers) {
        const std::string bulletin = "@X1FWELCOME " + o.opener + "hidden\r\nNEXT\r\n";
        EXPECT_EQ(RenderPlain(bulletin), "WELCOME \nNEXT\n") << o.name;
        EXPECT_EQ(RenderAnsi(bulletin), "\x1b[0;97;44mWELCOME \x1b[0m\n\x1b[0;97;44mNEXT\x1b[0m\n") << o.name;
        EXPECT_EQ(RenderAnsiArt(bulletin), "\x1b[0;1;37;44mWELCOME \r\nNEXT\r\n") << o.name;
        EXPECT_NE(RenderHtml(bulletin, "t").find("<pre><span class=\"fF b1\">WELCOME \nNEXT\n</span></pre>"),
                  std::string::npos)
            << o.name;
    }
}

// The table gives the characters of a caller's PC, on every build: the letters, symbols and
// shapes of each row of it, and ASCII as it is.
TEST(GlimviewCodePage, TableGivesTheCallersCharacters) {
    EXPECT_EQ(Cp437ToUtf8("\x80\x9B\x9D\x9E\xAA\xB0\xC2\xE0\xE6\xF9\xFA\xFB\xFE\xFF"), "Ç¢¥₧¬░┬αµ∙·√■\u00A0");
    std::string ascii;
    for (int byte = 0; byte < 128; ++byte) ascii += static_cast<char>(byte);
    EXPECT_EQ(Cp437ToUtf8(ascii), ascii);
}

// All 256 bytes as the C library's own converter has them, where it has one.
TEST(GlimviewCodePage, TableMatchesTheCLibrarysConverter) {
#if __has_include(<iconv.h>)
    iconv_t converter = iconv_open("UTF-8", "CP437");
    if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "this C library has no code page 437 converter";
    std::string all;
    for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
    std::string expected(all.size() * 3, '\0');
    char* in = all.data();
    char* out = expected.data();
    std::size_t inLeft = all.size(), outLeft = expected.size();
    ASSERT_NE(iconv(converter, &in, &inLeft, &out, &outLeft), static_cast<std::size_t>(-1));
    iconv_close(converter);
    expected.resize(expected.size() - outLeft);
    EXPECT_EQ(Cp437ToUtf8(all), expected);
#else
    GTEST_SKIP() << "this system has no iconv";
#endif
}

// The cursor of a picture stops at the screen's edges as ANSI.SYS's does, every move written
// again as an absolute one, and the rows are counted as the text goes down.
TEST(GlimviewPictureScreen, CursorMovesStopAtTheScreensEdges) {
    const struct {
        const char* name;
        std::string art;
        std::string drawn;
        std::size_t rows;
    } cases[] = {
        {"far down stops at the bottom row", "A\x1b[62000BX", "A\x1b[25;2HX", 25},
        {"a number too large to read", "\x1b[99999999999999999999999BX", "\x1b[25;1HX", 25},
        {"up stops at the top", "\n\nA\x1b[9AX", "\n\nA\x1b[1;2HX", 3},
        {"0 and nothing move one", "\n\n\x1b[0A\x1b[A", "\n\n\x1b[2;1H\x1b[1;1H", 3},
        {"right stops at column 80", "\x1b[200CX", "\x1b[1;80HX", 2},
        {"left stops at column 1", "AB\x1b[5DX", "AB\x1b[1;1HX", 1},
        {"a position past the screen", "\x1b[99;99HX", "\x1b[25;80HX", 26},
        {"a position on a scrolled screen counts from its top", std::string(30, '\n') + "\x1b[1;1fX",
         std::string(30, '\n') + "\x1b[7;1HX", 31},
        {"save and restore", "AB\x1b[s\n\n\x1b[uX", "AB\x1b[s\n\n\x1b[1;3HX", 3},
        {"clearing the screen puts the cursor home", "\n\nAB\x1b[2JX", "\n\nAB\x1b[2J\x1b[1;1HX", 3},
        {"colour and erasing a line stay as they are", "\x1b[0;1;33mA\x1b[K", "\x1b[0;1;33mA\x1b[K", 1},
        {"text wraps at column 80", std::string(81, 'a'), std::string(81, 'a'), 2},
    };
    for (const auto& c : cases) {
        PictureScreen screen;
        EXPECT_TRUE(AddToPicture(screen, c.art)) << c.name;
        EXPECT_EQ(screen.art, c.drawn) << c.name;
        EXPECT_EQ(screen.rows, c.rows) << c.name;
    }
}

// The picture stops at its limits, of rows and of bytes of art, and a sequence cut between
// two pieces of art is read whole.
TEST(GlimviewPictureScreen, LimitsAndSequencesAcrossPieces) {
    PictureScreen rows;
    EXPECT_TRUE(AddToPicture(rows, std::string(kPictureRows - 1, '\n')));
    EXPECT_EQ(rows.rows, kPictureRows);
    EXPECT_FALSE(AddToPicture(rows, "\n"));

    PictureScreen bytes;
    EXPECT_FALSE(AddToPicture(bytes, std::string(kPictureArtBytes + 1, '\r')));
    EXPECT_EQ(bytes.rows, 1u);

    PictureScreen cut;
    EXPECT_TRUE(AddToPicture(cut, "A\x1b[6"));
    EXPECT_TRUE(AddToPicture(cut, "2000BX"));
    EXPECT_EQ(cut.art, "A\x1b[25;2HX");
}

}  // namespace
