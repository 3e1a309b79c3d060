// glimview's ANSI art and pictures against Debian's ansilove, an independent renderer that
// reads both ANSI art and the host's @X codes (its PCBoard reader), and the PNG that --png
// writes, decoded with libpng.
//
// How ansilove's two readers meet the bulletin: both draw every byte other than CR, LF, tab,
// Ctrl-Z and their own codes as a glyph of the PC font, so the closing line's 0x01 is drawn
// (a smiley in the last row) by both, and both stop at a Ctrl-Z (a bulletin holds none). Both
// make the picture 80 columns wide and as high as the last row that holds a glyph.
// Where the readers differ by nature, not by glimview, the inputs here stay clear of it: the
// PCBoard reader takes an "@X" with any two characters as a code (glimview and the host take
// hexadecimal digits only) and refuses lower-case digits, and it drops any other "@" from the
// text, where ANSI art keeps it. The bulletins compared hold no "@" outside their codes and
// write their digits in capitals, as glimlist does.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "harness.h"

namespace {

namespace fs = std::filesystem;

// A decoded picture: width by height pixels, three bytes (red, green, blue) each.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgb;
    std::string error;  // why the bytes did not decode, or ""
};

Picture Decode(const std::string& png) {
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        picture.error = std::string("not a PNG: ") + image.message;
        return picture;
    }
    image.format = PNG_FORMAT_RGB;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
        picture.error = std::string("the PNG does not decode: ") + image.message;
        return picture;
    }
    picture.width = image.width;
    picture.height = image.height;
    return picture;
}

using Rgb = std::array<std::uint8_t, 3>;

// The colours in the 8 by 16 pixels of the character cell at column, row.
std::vector<Rgb> CellColours(const Picture& picture, std::uint32_t column, std::uint32_t row) {
    std::vector<Rgb> colours;
    for (std::uint32_t y = row * 16; y < row * 16 + 16; ++y) {
        for (std::uint32_t x = column * 8; x < column * 8 + 8; ++x) {
            const std::uint8_t* p = &picture.rgb[(y * picture.width + x) * 3];
            Rgb colour{p[0], p[1], p[2]};
            if (std::find(colours.begin(), colours.end(), colour) == colours.end()) colours.push_back(colour);
        }
    }
    std::sort(colours.begin(), colours.end());
    return colours;
}

constexpr Rgb kBlack{0, 0, 0}, kBlue{0, 0, 170}, kMagenta{170, 0, 170}, kGrey{170, 170, 170}, kWhite{255, 255, 255},
    kBrightRed{255, 85, 85};

// Every attribute once: a line for each background, the sixteen foregrounds on it, each
// on a shade and a letter so that both colours show.
std::string AllAttributes() {
    const std::string digits = "0123456789ABCDEF";
    std::string bulletin;
    for (char background : digits) {
        for (char foreground : digits) bulletin += std::string("@X") + background + foreground + "\xB1" + "A";
        bulletin += "@X07\r\n";
    }
    return bulletin + "\x01\r\n";
}

class GlimviewPicture : public e2e::HostTest {
   protected:
    // What glimview writes with the words; a failed run fails the test.
    std::string Glimview(const std::vector<std::string>& words) {
        e2e::RunResult run = e2e::RunProgram(GLIMVIEW_BIN, words, env, root);
        EXPECT_EQ(run.exitCode, 0) << ::testing::PrintToString(words);
        return run.out;
    }

    // ansilove's picture of the file read as the type (ans or pcb), blink as a bright background.
    Picture Ansilove(const fs::path& file, const std::string& type) {
        const fs::path png = file.string() + "." + type + ".png";
        e2e::RunResult run =
            e2e::RunProgram(ANSILOVE_BIN, {"-q", "-i", "-t", type, file.string(), "-o", png.string()}, env, root);
        EXPECT_EQ(run.exitCode, 0) << "ansilove -t " << type << " " << file << ": " << run.out;
        return Decode(e2e::ReadAll(png));
    }

    // The sample host's bulletin, with its box-drawn header, as glimlist writes it.
    std::string SampleBulletin() {
        WriteSampleHost(root);
        e2e::RunResult run = e2e::Run({"1", "BULLETIN.TXT", "C:\\BBS\\GEN\\NEWHEAD.ANS"}, env, root);
        EXPECT_EQ(run.exitCode, 0) << run.out;
        return Bulletin();
    }
};

void ExpectSamePixels(const Picture& shown, const Picture& expected, const std::string& what) {
    ASSERT_EQ(shown.error, "") << what;
    ASSERT_EQ(expected.error, "") << what;
    ASSERT_EQ(shown.width, expected.width) << what;
    ASSERT_EQ(shown.height, expected.height) << what;
    if (shown.rgb == expected.rgb) return;
    std::size_t at = 0;
    while (shown.rgb[at] == expected.rgb[at]) ++at;
    const std::size_t pixel = at / 3;
    ADD_FAILURE() << what << ": first different pixel at x " << pixel % shown.width << ", y " << pixel / shown.width
                  << " (character column " << pixel % shown.width / 8 << ", row " << pixel / shown.width / 16 << ")";
}

// ansilove draws glimview's ANSI art of a bulletin exactly as it draws the bulletin's own
// colour codes, for every attribute and for a real bulletin; the picture of --png is the
// same again.
TEST_F(GlimviewPicture, AnsiArtIsDrawnAsTheHostsCodesAre) {
    if (std::string(ANSILOVE_BIN).find("NOTFOUND") != std::string::npos) {
        GTEST_SKIP() << "ansilove is not installed (Debian package ansilove)";
    }
    const struct {
        const char* name;
        std::string bulletin;
    } cases[] = {
        {"all 256 attributes", AllAttributes()},
        {"the sample host's bulletin", SampleBulletin()},
    };
    ASSERT_NE(cases[1].bulletin.find("\xC9\xCD\xCD"), std::string::npos) << "no box-drawn header";
    for (const auto& c : cases) {
        const fs::path bulletin = root / "SHOWN.BBS", art = root / "SHOWN.ANS";
        Write("SHOWN.BBS", c.bulletin);
        Write("SHOWN.ANS", Glimview({"--ans", bulletin.string()}));

        const Picture hostCodes = Ansilove(bulletin, "pcb");
        ASSERT_EQ(hostCodes.error, "") << c.name;
        const auto lines = static_cast<std::uint32_t>(std::count(c.bulletin.begin(), c.bulletin.end(), '\n'));
        EXPECT_EQ(hostCodes.width, 640u) << c.name;
        EXPECT_EQ(hostCodes.height, lines * 16) << c.name;
        ExpectSamePixels(Ansilove(art, "ans"), hostCodes, std::string(c.name) + ", --ans");
        if (GLIMVIEW_PNG)
            ExpectSamePixels(Decode(Glimview({"--png", bulletin.string()})), hostCodes,
                             std::string(c.name) + ", --png");
    }
}

// The picture is the caller's 80-column screen, one 16-pixel row of text per bulletin line,
// the closing line's 0x01 drawn in the last, each cell in its colours, a blinking
// background bright.
TEST_F(GlimviewPicture, PngShowsTheCallersScreen) {
    if (!GLIMVIEW_PNG) GTEST_SKIP() << "this glimview is built without libansilove (Debian package libansilove-dev)";
    Write("NEWFILES.BBS", "@X1F\xC9\xCD\xBB@X07\r\n@X05GONE.ZIP@XC0 @X07\r\n\x01\r\n");
    const Picture picture = Decode(Glimview({"--png", (root / "NEWFILES.BBS").string()}));
    ASSERT_EQ(picture.error, "");
    EXPECT_EQ(picture.width, 640u);
    ASSERT_EQ(picture.height, 3u * 16);

    const struct {
        std::uint32_t column, row;
        std::vector<Rgb> colours;
    } cells[] = {
        {0, 0, {kBlue, kWhite}},     // the box corner, bright white on blue
        {0, 1, {kBlack, kMagenta}},  // G of a file that is gone
        {8, 1, {kBrightRed}},        // a space on a blinking red background
        {9, 1, {kBlack}},            // nothing written there
        {0, 2, {kBlack, kGrey}},     // the closing line's 0x01, in the light grey it is left in
    };
    for (const auto& cell : cells) {
        EXPECT_EQ(CellColours(picture, cell.column, cell.row), cell.colours)
            << "cell at column " << cell.column << ", row " << cell.row;
    }
}

// A cursor move stops at the screen's edges, as on ANSI.SYS: far down is the bottom of the
// 25-row screen. A picture taller than the limit is refused before it is drawn, naming the
// limit; a string nothing closes takes in the rest of its line only.
TEST_F(GlimviewPicture, PicturesStayOnTheScreenAndWithinTheLimit) {
    if (!GLIMVIEW_PNG) GTEST_SKIP() << "this glimview is built without libansilove (Debian package libansilove-dev)";
    Write("DOWN.BBS", "A\x1b[62000BX");
    const Picture down = Decode(Glimview({"--png", (root / "DOWN.BBS").string()}));
    ASSERT_EQ(down.error, "");
    ASSERT_EQ(down.height, 25u * 16);
    EXPECT_EQ(CellColours(down, 0, 0), (std::vector<Rgb>{kBlack, kGrey}));
    EXPECT_EQ(CellColours(down, 1, 23), std::vector<Rgb>{kBlack});
    EXPECT_EQ(CellColours(down, 1, 24), (std::vector<Rgb>{kBlack, kGrey}));

    // Past the first screen the moves stay on the rows the text has scrolled to.
    std::string scrolled;
    for (int line = 0; line < 30; ++line) scrolled += "L\r\n";
    Write("SCROLLED.BBS", scrolled + "\x1b[5CX\x1b[2AY");
    const Picture moved = Decode(Glimview({"--png", (root / "SCROLLED.BBS").string()}));
    ASSERT_EQ(moved.error, "");
    ASSERT_EQ(moved.height, 31u * 16);
    EXPECT_EQ(CellColours(moved, 4, 30), std::vector<Rgb>{kBlack});
    EXPECT_EQ(CellColours(moved, 5, 30), (std::vector<Rgb>{kBlack, kGrey}));  // X
    EXPECT_EQ(CellColours(moved, 6, 28), (std::vector<Rgb>{kBlack, kGrey}));  // Y, two rows up
    EXPECT_EQ(CellColours(moved, 6, 30), std::vector<Rgb>{kBlack});

    std::string tall;
    for (int line = 0; line <= 5000; ++line) tall += "L\r\n";
    Write("TALL.BBS", tall);
    e2e::ProgramRun run;
    run.program = GLIMVIEW_BIN;
    run.args = {"--png", (root / "TALL.BBS").string()};
    const e2e::RunResult refused = e2e::RunAs(run, env, root);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "glimview: " + (root / "TALL.BBS").string() +
                               " is too large for a picture: --png draws at most 5000 rows of 80 columns from at most "
                               "8 MiB of ANSI art (--ans and --html show any size)\n");

    Write("STRAY.BBS", "@X1FWELCOME\x1b]\r\nNEXT\r\n");
    Write("CLEAN.BBS", "@X1FWELCOME\r\nNEXT\r\n");
    ExpectSamePixels(Decode(Glimview({"--png", (root / "STRAY.BBS").string()})),
                     Decode(Glimview({"--png", (root / "CLEAN.BBS").string()})), "a stray OSC");
}

// The README's picture is the sample host's bulletin as this build draws it: redrawn on the
// script's fixed day and compared pixel by pixel with the committed one.
TEST_F(GlimviewPicture, ReadmePictureIsCurrent) {
    if (!GLIMVIEW_PNG) GTEST_SKIP() << "this glimview is built without libansilove (Debian package libansilove-dev)";
    if (e2e::ForeignProgram()) GTEST_SKIP() << "this machine's faketime cannot preload into the programs";
    if (!fs::exists("/usr/bin/faketime")) GTEST_SKIP() << "faketime is not installed (Debian package faketime)";
    const fs::path drawn = root / "sample-bulletin.png";
    const std::string script = std::string(GLIMLIST_SOURCE_DIR) + "/tools/draw-sample-bulletin.sh";
    const e2e::RunResult run = e2e::RunProgram(BASH_BIN, {script, GLIMLIST_BUILD_DIR, drawn.string()}, env, root);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const fs::path committed = fs::path(GLIMLIST_SOURCE_DIR) / "docs" / "sample-bulletin.png";
    ExpectSamePixels(Decode(e2e::ReadAll(drawn)), Decode(e2e::ReadAll(committed)),
                     committed.string() +
                         " is not what this build draws: redraw it with "
                         "tools/draw-sample-bulletin.sh and commit it");
}

}  // namespace
