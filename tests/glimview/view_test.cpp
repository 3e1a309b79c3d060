/*
 * Checks the bulletin preview byte for byte, mostly with tables of small inputs beside their exact
 * output. The ANSI, ANSI art, plain and HTML tests go through the helpers of render_whole.h, which
 * feed a bulletin to the preview a line at a time. The filter tests call ScreenText directly,
 * first with a table and then with random bytes, whose output is judged by ScreenSequenceLength.
 * The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <random>

#include "bulletin/bulletin.h"
#include "centre_line.h"
#include "glimview/render.h"
#include "render_whole.h"
#include "screen_sequences.h"
#include "text/text_helpers.h"

namespace {

// The strings come from literals, which sets two rules for new rows. A zero byte would end the
// string there. A \x escape takes in every hexadecimal digit after it, so text that goes on with
// such a digit has to begin a new literal, as the B after \x07 does.
struct AnsiCase {
    const char* name;
    std::string bulletin;
    std::string shown;
};

// Every PC colour number lands on its ANSI colour (the two orders differ), bright
// foregrounds and blinking backgrounds included, and only real codes change the colour.
TEST(GlimviewAnsi, ColourCodesBecomeSgrSequences) {
    // The reset comes before the line feed, and the next line with text sets its colour anew. A
    // line without text has neither, so two empty lines give just two line feeds.
    const std::string end = "\x1b[0m";
    // The first digit after @X is the background, the second the foreground. PC colours count blue
    // as 1 and red as 4, ANSI the other way round, so @X34 gives background 46 and foreground 31.
    // A digit of 8 or more brightens a foreground (90 and up) but makes a background blink: @X8C
    // gives 91, 40 and 5.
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
        {"0x01 inside a line goes, as every control byte", "A\x01\r\n", "\x1b[0;37;40mA" + end + "\n"},
        {"the file's own colour and erase pass", "\x1b[1;33mA\x1b[K", "\x1b[0;37;40m\x1b[1;33mA\x1b[K" + end},
        {"a title set goes",
         "A\x1b]0;PWNED\x07"
         "B",
         "\x1b[0;37;40mAB" + end},
        {"a code inside a string ends it, as on the caller's terminal", "\x1b]0;@X1FB\x07", "\x1b[0;97;44mB" + end},
        {"nothing after a Ctrl-Z", "A\x1A@X1FB\r\n", "\x1b[0;37;40mA" + end},
        {"empty bulletin", "", ""},
    };
    for (const AnsiCase& c : cases) EXPECT_EQ(RenderAnsi(c.bulletin), c.shown) << c.name;
}

// ANSI art keeps the bulletin's text up to a Ctrl-Z, through the screen filter, and turns its
// colour codes into ANSI.SYS sequences: 1 makes a foreground bright and 5 a background,
// since 90-97 and 100-107 are unknown to BBS terminals and ANSI viewers.
TEST(GlimviewAnsiArt, OnlyColourCodesChange) {
    // Each sequence starts with 0 because 1 and 5 stay on until reset: without it, @X07 after @X1F
    // would still be bright. @X8C gives 0;1;5;31;40, bright plus red on blink plus black. Unlike
    // RenderAnsi's output, a repeated code is written again and no reset follows the text.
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
        {"nothing after a Ctrl-Z", "@X1FA\x1A@X1FB\x1b]0;PWNED\x07", "\x1b[0;1;37;44mA"},
        {"a real ANSI art header's sequences pass", "\x1b[2J\x1b[1;1H\x1b[0;1;33;44mHI\x1b[5C\x1b[K\x1b[s\x1b[u",
         "\x1b[2J\x1b[1;1H\x1b[0;1;33;44mHI\x1b[5C\x1b[K\x1b[s\x1b[u"},
        {"a key reassignment goes", "A\x1b[0;68;\"DIR\";13pB", "AB"},
        {"control bytes go inside a line, the closing line stays", "A\x01\x07\x1b\r\n\x01\r\n", "A\r\n\x01\r\n"},
        {"a string is cut off by the closing line", "A\x1b]0;B\r\n\x01\r\nC", "A\r\n\x01\r\nC"},
        {"empty bulletin", "", ""},
    };
    // In the row whose string is cut off by the closing line, the CR survives because the helper
    // hands CR LF over apart from the line. ScreenText, given a string and its CR LF together,
    // drops the CR.
    for (const auto& c : cases) EXPECT_EQ(RenderAnsiArt(c.bulletin), c.art) << c.name;
}

// What a caller's ANSI.SYS screen does passes whole; every other sequence goes whole, up to
// its end or terminator or the end of the text, and the text around it stays.
TEST(GlimviewScreenText, KeepsOnlyTheCallersScreen) {
    // A sequence broken off by a byte that cannot belong to it is dropped up to that byte, which
    // is then read afresh: in a\x1b[1\x1b[2Jb the \x1b[1 goes, while the second ESC starts an
    // erase that stays. What ends a string is treated by kind: BEL, CAN and SUB go with it, an LF
    // stays, and an ESC may begin a sequence that is kept.
    const struct {
        const char* name;
        std::string text;
        std::string kept;
    } cases[] = {
        {"colour", "a\x1b[mb\x1b[0;1;5;31;44mc\x1b[38;5;196md", "a\x1b[mb\x1b[0;1;5;31;44mc\x1b[38;5;196md"},
        {"cursor moves", "\x1b[12A\x1b[B\x1b[3C\x1b[D\x1b[10;20H\x1b[;5f",
         "\x1b[12A\x1b[B\x1b[3C\x1b[D\x1b[10;20H\x1b[;5f"},
        {"erasing", "\x1b[J\x1b[0J\x1b[1J\x1b[2J\x1b[K\x1b[0K\x1b[1K\x1b[2K",
         "\x1b[J\x1b[0J\x1b[1J\x1b[2J\x1b[K\x1b[0K\x1b[1K\x1b[2K"},
        {"save and restore", "\x1b[sa\x1b[u", "\x1b[sa\x1b[u"},
        {"title set, BEL",
         "a\x1b]0;PWNED\x07"
         "b",
         "ab"},
        {"title set, ST", "a\x1b]2;PWNED\x1b\\b", "ab"},
        {"clipboard write",
         "a\x1b]52;c;ZXZpbA==\x07"
         "b",
         "ab"},
        {"hyperlink", "a\x1b]8;;http://evil.example/\x1b\\link\x1b]8;;\x1b\\b", "alinkb"},
        {"DCS, SOS, PM, APC", "a\x1bP$qm\x1b\\b\x1bXs\x1b\\c\x1b^p\x1b\\d\x1b_a\x1b\\e", "abcde"},
        {"screen's window name", "a\x1bkPWNED\x1b\\b", "ab"},
        {"a string ends at its line's end",
         "a\x1b]0;P\r\nW\x07"
         "b",
         "a\nWb"},
        {"reports", "a\x1b[6nb\x1b[21tc\x1b[cd\x1b[5ne", "abcde"},
        {"private and other finals", "a\x1b[?1049hb\x1b[>0cc\x1b[=5hd\x1b[?25le\x1b[5Lf\x1b[2@g\x1b[8;1;1th",
         "abcdefgh"},
        {"J and K past mode 2, s and u with parameters", "a\x1b[3Jb\x1b[1;2Jc\x1b[5;9sd\x1b[1ue", "abcde"},
        {"a parameter that is not a number", "a\x1b[38:2:1:2:3mb\x1b[1;?mc", "abc"},
        {"intermediates", "a\x1b[0 qb\x1b[!pc", "abc"},
        {"key reassignment", "a\x1b[0;68;\"DIR\";13pb\x1b[\"x;y\"pc", "abc"},
        {"an ESC ends a quoted string too", "a\x1b[0;\"x\x1b[1mb", "a\x1b[1mb"},
        {"ESC and one byte",
         "a\x1b"
         "cb\x1b"
         "7c\x1b"
         "8d\x1b=e\x1bMf",
         "abcdef"},
        {"ESC, intermediates and a final", "a\x1b(0b\x1b#8c\x1b%Gd", "abcd"},
        {"cut off at the end: ESC", "a\x1b", "a"},
        {"cut off at the end: CSI", "a\x1b[12", "a"},
        {"cut off at the end: quoted string", "a\x1b[0;\"DI", "a"},
        {"cut off at the end: OSC", "a\x1b]0;PWN", "a"},
        {"cut off at the end: intermediates", "a\x1b(", "a"},
        {"a CSI cut short by a control byte", "a\x1b[12\nb", "a\nb"},
        {"a CSI cut short by another sequence", "a\x1b[1\x1b[2Jb", "a\x1b[2Jb"},
        {"a CSI cut short by a code page 437 letter",
         "a\x1b[1\x82"
         "b",
         "a\x82"
         "b"},
        {"ESC ESC", "a\x1b\x1b[1mb", "a\x1b[1mb"},
        {"ESC before a control or a letter of 0x80 up",
         "a\x1b\nb\x1b\x9b"
         "6n",
         "a\nb\x9b"
         "6n"},
        {"intermediates cut short", "a\x1b(\nb", "a\nb"},
        {"CAN and SUB cancel a string",
         "a\x1b]0;x\x18"
         "b\x1b]0;y\x1a"
         "c",
         "abc"},
        {"an ESC ends a string and begins the next sequence", "a\x1b]0;x\x1b[1mb", "a\x1b[1mb"},
        {"CR, LF, tab and backspace pass", "a\r\n\tb\b", "a\r\n\tb\b"},
        {"code page 437 above 0x7F passes", "\x80\x9b\x9d\xc9\xff", "\x80\x9b\x9d\xc9\xff"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ScreenText(c.text, Sequences::CallerScreen), c.kept) << c.name;

    // Every other C0 byte and DEL goes, alone or inside a line.
    for (int byte = 0; byte < 0x20; ++byte) {
        // The first four pass, as a row above shows. ESC is left out because it would take the b
        // with it as a two-byte sequence. 0x1a stays in: the filter just drops it, while the
        // renderers end the text there.
        if (byte == '\r' || byte == '\n' || byte == '\t' || byte == '\b' || byte == 0x1b) continue;
        // Appending the byte as a char keeps byte 0 in the text; a literal would end at it.
        const std::string text = std::string("a") + static_cast<char>(byte) + "b";
        EXPECT_EQ(ScreenText(text, Sequences::CallerScreen), "ab") << "byte " << byte;
        EXPECT_EQ(ScreenText(text, Sequences::None), "ab") << "byte " << byte;
    }
    EXPECT_EQ(ScreenText("a\x7f"
                         "b",
                         Sequences::CallerScreen),
              "ab");
    // Plain text keeps no sequence, not even a colour.
    EXPECT_EQ(ScreenText("a\x1b[1;31mb\x1b[2J\x1b[5Cc\x1b]0;x\x07\r\n", Sequences::None), "abc\r\n");
}

// Whatever the bytes, the filter's output holds nothing but text, CR, LF, tab, backspace and
// whole sequences of a caller's screen: random texts of the bytes that sequences are made of.
TEST(GlimviewScreenText, NothingElseComesThroughAnyBytes) {
    // ESC, the brackets, the semicolon and the quote are repeated to make them more likely, so
    // that sequences often start, break off and run into each other.
    const std::string alphabet =
        "\x1b\x1b\x1b[[[]];;0123456789\"\"mHJKpstnqPXk_^\\?>:( #\x07\x18\x1a\r\n\x01\x05\x7f\x9b\x90";
    // A fixed seed and a plain remainder, instead of a standard distribution, give the same texts
    // on each run and with each standard library, so a failure can be repeated.
    std::mt19937 random(17);
    for (int round = 0; round < 20000; ++round) {
        std::string text(random() % 24, ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        for (const Sequences kept : {Sequences::CallerScreen, Sequences::None}) {
            const std::string out = ScreenText(text, kept);
            for (std::size_t at = 0; at < out.size(); ++at) {
                // Without the cast, a byte such as 0x9b is negative where char is signed and would
                // fail the c >= 0x20 test below.
                const auto c = static_cast<unsigned char>(out[at]);
                if (c == 0x1b) {
                    const std::size_t length = ScreenSequenceLength(std::string_view(out).substr(at));
                    ASSERT_EQ(kept, Sequences::CallerScreen)
                        << "an escape where none is kept: " << ::testing::PrintToString(text) << " gave "
                        << ::testing::PrintToString(out);
                    // This has to be an ASSERT, which leaves the test: with a length of 0 the step
                    // below would wrap round, the loop's increment would bring at back to the same
                    // ESC, and the loop would never end.
                    ASSERT_GT(length, 0u) << "an escape that is no whole sequence: " << ::testing::PrintToString(text)
                                          << " gave " << ::testing::PrintToString(out);
                    // One less than the length, as the loop adds the last step: a \x1b[1m at index
                    // 2 is 4 long, so at becomes 5 and then 6, the first byte after it.
                    at += length - 1;
                } else {
                    ASSERT_TRUE(c >= 0x20 || c == '\r' || c == '\n' || c == '\t' || c == '\b')
                        << ::testing::PrintToString(text) << " gave " << ::testing::PrintToString(out);
                    ASSERT_NE(c, 0x7f) << ::testing::PrintToString(text);
                }
            }
        }
    }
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
        EXPECT_EQ(RenderPlain(ToString(line) + "\r\n"), ToString(StripColourCodes(line)) + "\n") << ToString(line);
    }
    // The loop compares two ways of removing codes with each other; this pins the result to a
    // literal. The two names and their spaces are 8 + 1 + 7 + 1 = 17 visible characters, and half
    // of 79 - 17 = 62 is 31.
    EXPECT_EQ(RenderPlain(ToString(lines[0])), std::string(31, ' ') + "GAME.ZIP DOC.TXT ");
}

// A small bulletin as a standalone page: one span per colour run, the text escaped, line
// ends kept inside the fixed-width block, the closing line gone.
TEST(GlimviewHtml, SmallBulletinPage) {
    // Not each code starts a span here. The @X07 before the first line end has no text of its own,
    // so the line feed falls in the run before it, and the @X07 after two spaces repeats the
    // current colour.
    const std::string bulletin =
        "@X1F\xC9\xCD\xBB@X07\r\n"
        "  @X07A&B <new>\r\n"
        "\r\n"
        "@X8E\"STAR\"@X16 |@X07\r\n"
        "\x01\r\n";
    const std::string page = RenderHtml(bulletin, "NEW<1>.BBS");

    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(page.find("<title>NEW&lt;1&gt;.BBS</title>"), std::string::npos);
    // Class names carry the colour digits: f with the foreground's, b with the background's from 0
    // to 7, and k for blinking, so @X8E becomes fE b0 k.
    EXPECT_NE(page.find(".fE{color:#ffff55}"), std::string::npos);
    EXPECT_NE(page.find(".b1{background:#0000aa}"), std::string::npos);
    EXPECT_NE(page.find(".k{animation:"), std::string::npos);

    const std::size_t body = page.find("<pre>");
    // Has to stop the test, since substr from npos throws.
    ASSERT_NE(body, std::string::npos);
    EXPECT_EQ(page.substr(body),
              "<pre>"
              "<span class=\"fF b1\">╔═╗\n</span>"
              "<span class=\"f7 b0\">  A&amp;B &lt;new&gt;\n\n</span>"
              "<span class=\"fE b0 k\">&quot;STAR&quot;</span>"
              "<span class=\"f6 b1\"> |\n</span>"
              "</pre>\n</body>\n</html>\n");
}

// The page goes through the filter as plain text does: no sequence, and no control character
// a page cannot hold.
TEST(GlimviewHtml, LeavesOutSequencesAndControlCharacters) {
    // The \x1b[1m would pass in the ANSI views, but here it goes without opening a span, so A and
    // B stay in one run.
    const std::string page = RenderHtml("A\x1b[1mB\x07\tC\x1b]0;PWNED\x07\r\n", "x");
    EXPECT_NE(page.find("<pre><span class=\"f7 b0\">AB\tC\n</span></pre>"), std::string::npos) << page;
    EXPECT_EQ(RenderPlain("A\x1b[1mB\x1b]0;PWNED\x07\x05\tC\r\n"), "AB\tC\n");
}

}  // namespace
