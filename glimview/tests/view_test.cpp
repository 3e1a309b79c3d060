#include "view.h"

#include <gtest/gtest.h>

#include "bulletin/bulletin.h"
#include "text/text_helpers.h"

namespace {

// One bulletin and the whole output RenderAnsi must give for it, colour sets, resets and line ends
// included, so a needless sequence fails a case as surely as a missing one.
struct AnsiCase {
    const char* name;
    std::string bulletin;
    std::string shown;
};

// Every PC colour number lands on its ANSI colour (the two orders differ), bright
// foregrounds and blinking backgrounds included, and only real codes change the colour.
TEST(GlimviewAnsi, ColourCodesBecomeSgrSequences) {
    const std::string end = "\x1b[0m";
    const AnsiCase cases[] = {
        {"default grey on black", "Hi", "\x1b[0;37;40mHi" + end},
        {"light grey", "@X07Hi", "\x1b[0;37;40mHi" + end},
        {"blue on black", "@X01A", "\x1b[0;34;40mA" + end},
        {"red on cyan", "@X34A", "\x1b[0;31;46mA" + end},
        {"brown on green", "@X26A", "\x1b[0;33;42mA" + end},
        {"magenta on red", "@X45A", "\x1b[0;35;41mA" + end},
        {"bright white on blue", "@X1FA", "\x1b[0;97;44mA" + end},
        {"dark grey on brown", "@X68A", "\x1b[0;90;43mA" + end},
        {"yellow on magenta", "@X5EA", "\x1b[0;93;45mA" + end},
        {"bright blue", "@X09A", "\x1b[0;94;40mA" + end},
        {"bright background blinks", "@X8CA", "\x1b[0;91;40;5mA" + end},
        {"black on grey, blinking", "@XF0A", "\x1b[0;30;47;5mA" + end},
        {"lower-case digits", "@X3aA", "\x1b[0;92;46mA" + end},
        {"the last of several codes counts", "@X1F@X2E@X07A", "\x1b[0;37;40mA" + end},
        {"the same colour again sets nothing", "A@X07B", "\x1b[0;37;40mAB" + end},
        {"an @ before a code stays", "@@X1FA", "\x1b[0;37;40m@\x1b[0;97;44mA" + end},
        {"not hexadecimal", "@XZZHi", "\x1b[0;37;40m@XZZHi" + end},
        {"one digit only", "@X1GHi", "\x1b[0;37;40m@X1GHi" + end},
        {"lower-case x is no code", "@x1FHi", "\x1b[0;37;40m@x1FHi" + end},
        {"a code cut by the line end", "Hi@X1\r\nA", "\x1b[0;37;40mHi@X1" + end + "\n\x1b[0;37;40mA" + end},
        {"a marker at the end", "Hi@X", "\x1b[0;37;40mHi@X" + end},
        {"colour carries to the next line", "@X1FA\r\nB\r\n", "\x1b[0;97;44mA" + end + "\n\x1b[0;97;44mB" + end + "\n"},
        {"empty lines set no colour", "@X1F\r\n\r\nB", "\n\n\x1b[0;97;44mB" + end},
        {"LF alone ends a line too", "A\nB", "\x1b[0;37;40mA" + end + "\n\x1b[0;37;40mB" + end},
        {"the closing line is not shown", "A\r\n\x01\r\n", "\x1b[0;37;40mA" + end + "\n"},
        {"0x01 inside a line is shown", "A\x01\r\n", "\x1b[0;37;40mA\x01" + end + "\n"},
        {"nothing after a Ctrl-Z", "A\x1A@X1FB\r\n", "\x1b[0;37;40mA" + end},
        {"empty bulletin", "", ""},
    };
    for (const AnsiCase& c : cases) EXPECT_EQ(RenderAnsi(c.bulletin), c.shown) << c.name;
}

// ANSI art keeps every byte of the bulletin but its colour codes, which become ANSI.SYS
// sequences: 1 makes a foreground bright and 5 a background, since 90-97 and 100-107 are
// unknown to BBS terminals and ANSI viewers.
TEST(GlimviewAnsiArt, OnlyColourCodesChange) {
    const struct {
        const char* name;
        std::string bulletin;
        std::string art;
    } cases[] = {
        {"light grey", "@X07A", "\x1b[0;37;40mA"},
        {"red on cyan", "@X34A", "\x1b[0;31;46mA"},
        {"bright white on blue", "@X1FA", "\x1b[0;1;37;44mA"},
        {"dark grey on brown", "@X68A", "\x1b[0;1;30;43mA"},
        {"bright background blinks", "@X8CA", "\x1b[0;1;5;31;40mA"},
        {"black on grey, blinking", "@XF0A", "\x1b[0;5;30;47mA"},
        {"lower-case digits", "@X3aA", "\x1b[0;1;32;46mA"},
        {"every code is kept, the same again too", "@X07A@X07B", "\x1b[0;37;40mA\x1b[0;37;40mB"},
        {"an @ before a code stays", "@@X1FA", "@\x1b[0;1;37;44mA"},
        {"not hexadecimal", "@XZZHi", "@XZZHi"},
        {"one digit only", "@X1GHi", "@X1GHi"},
        {"lower-case x is no code", "@x1FHi", "@x1FHi"},
        {"a code cut by the line end", "Hi@X1\r\nA", "Hi@X1\r\nA"},
        {"a marker at the end", "Hi@X", "Hi@X"},
        {"code page 437, line ends and the closing line stay", "@X1F\xC9\xCD\xBB\tx\r\nB\n\r\n\x01\r\n",
         "\x1b[0;1;37;44m\xC9\xCD\xBB\tx\r\nB\n\r\n\x01\r\n"},
        {"after a Ctrl-Z every byte stays, codes too", "@X1FA\x1A@X1FB", "\x1b[0;1;37;44mA\x1A@X1FB"},
        {"empty bulletin", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(RenderAnsiArt(c.bulletin), c.art) << c.name;
}

// The host's code page 437: box drawing, shading and accented letters come out as the
// characters a caller's PC shows, not as Latin-1 or question marks.
TEST(GlimviewCodePage, Cp437BytesBecomeTheirCharacters) {
    const struct {
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"\xC9\xCD\xCD\xBB", "╔══╗"},
        {"\xBA  \xBA", "║  ║"},
        {"\xC8\xCD\xBC", "╚═╝"},
        {"\xDA\xC4\xC2\xBF\xB3\xC3\xC5\xB4\xC0\xC1\xD9", "┌─┬┐│├┼┤└┴┘"},
        {"\xB0\xB1\xB2\xDB\xDC\xDF", "░▒▓█▄▀"},
        {"\x81\x82\x84\x94\x9A\xE1\x9C", "üéäöÜß£"},
        {"plain ASCII", "plain ASCII"},
    };
    for (const auto& c : cases) {
        // The CR LF comes out as a single LF.
        EXPECT_EQ(RenderPlain(c.bytes + "\r\n"), c.utf8 + "\n") << c.utf8;
        EXPECT_EQ(RenderAnsi("@X1F" + c.bytes), "\x1b[0;97;44m" + c.utf8 + "\x1b[0m") << c.utf8;
    }
}

// glimlist centres its listing by the width without colour codes; the plain preview of
// its own lines must show exactly that text, so the centring looks as the caller sees it.
TEST(GlimviewPlain, ShowsGlimlistsLinesAtTheirVisibleWidth) {
    UploadRecord game{ShortText("C:\\FILES\\GAME.ZIP"), ShortText("01-01-99"), 8};
    UploadRecord doc{ShortText("C:\\UP\\DOC.TXT"), ShortText("01-01-99"), 8};
    NodeStatsRecord stats{12, 3456789, 1850, 140, 98765432};
    const ShortText lines[] = {
        CentreLine(ListingEntry(game, true) + ShortText(" ") + ListingEntry(doc, false) + ShortText(" "),
                   kLastLineCentreWidth),
        TodayStatsLine(stats),
        RecordStatsLine(stats, ShortText("2")),
    };
    for (const ShortText& line : lines) {
        // RenderPlain and StripColourCodes find the codes each in its own way, so this holds the
        // two to one idea of what a colour code is.
        EXPECT_EQ(RenderPlain(ToString(line) + "\r\n"), ToString(StripColourCodes(line)) + "\n") << ToString(line);
    }
    // The whole line is 48 characters: 31 spaces, then 17 that show, the space at the end among
    // them. Colour codes counted into the width would leave fewer spaces in front.
    EXPECT_EQ(RenderPlain(ToString(lines[0])), std::string(31, ' ') + "GAME.ZIP DOC.TXT ");
}

// A small bulletin as a standalone page: one span per colour run, the text escaped, line
// ends kept inside the fixed-width block, the closing line gone.
TEST(GlimviewHtml, SmallBulletinPage) {
    // The @X07 before a line end colours nothing, as the line end joins the run before it; hence
    // the LF inside the fF b1 and f6 b1 spans. The spaces before @X07A are already in 07, so the
    // second line is one run, and the empty line joins it. Background 8 of @X8E becomes b0 with k
    // for the blink.
    const std::string bulletin =
        "@X1F\xC9\xCD\xBB@X07\r\n"
        "  @X07A&B <new>\r\n"
        "\r\n"
        "@X8E\"STAR\"@X16 |@X07\r\n"
        "\x01\r\n";
    const std::string page = RenderHtml(bulletin, "NEW<1>.BBS");

    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the page begins with the doctype.
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(page.find("<title>NEW&lt;1&gt;.BBS</title>"), std::string::npos);
    EXPECT_NE(page.find(".fE{color:#ffff55}"), std::string::npos);
    EXPECT_NE(page.find(".b1{background:#0000aa}"), std::string::npos);
    EXPECT_NE(page.find(".k{animation:"), std::string::npos);

    const std::size_t body = page.find("<pre>");
    // Must stop the test here: substr throws when given npos.
    ASSERT_NE(body, std::string::npos);
    // Compared through to the end of the page, so an extra span, a closing line let through or
    // anything after the closing tags fails.
    EXPECT_EQ(page.substr(body),
              "<pre>"
              "<span class=\"fF b1\">╔═╗\n</span>"
              "<span class=\"f7 b0\">  A&amp;B &lt;new&gt;\n\n</span>"
              "<span class=\"fE b0 k\">&quot;STAR&quot;</span>"
              "<span class=\"f6 b1\"> |\n</span>"
              "</pre>\n</body>\n</html>\n");
}

// Control characters a page cannot hold are left out of it; the terminal modes pass them on.
TEST(GlimviewHtml, LeavesOutControlCharacters) {
    const std::string page = RenderHtml("A\x1b[1mB\x07\tC\r\n", "x");
    EXPECT_NE(page.find("<span class=\"f7 b0\">A[1mB\tC\n</span>"), std::string::npos);
    EXPECT_EQ(RenderPlain("A\x1b[1mB\r\n"), "A\x1b[1mB\n");
}

}  // namespace
