// The run driver's own texts: command-line words, the banner, the trailer as stored and the
// run-time error report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/run.h"
#include "report/console.h"
#include "report/failure_sites.h"
#include "text/command_words.h"
#include "text/text_helpers.h"

namespace {

// Copies the words into plain strings, so that a failed comparison prints them beside the expected
// list.
std::vector<std::string> Words(const std::vector<ShortText>& words) {
    std::vector<std::string> out;
    for (const ShortText& w : words) out.push_back(ToString(w));
    return out;
}

TEST(SplitCommandLine, SeparatorsAreEveryCodeUpTo32) {
    using W = std::vector<std::string>;
    // The input "A\0B" carries its length, 3, because a string built from the bare literal would
    // end at the zero and hold only "A".
    const std::pair<std::string, W> cases[] = {
        {"", {}},
        {" \t \r\n", {}},
        {"1 OUT HDR", {"1", "OUT", "HDR"}},
        {"  \t1 \t\t OUT    HDR \t ", {"1", "OUT", "HDR"}},
        {std::string("1\x01OUT\x1fHDR\x20X", 11), {"1", "OUT", "HDR", "X"}},
        {std::string("A\0B", 3), {"A", "B"}},
        {"\"C:\\My Files\" B", {"\"C:\\My", "Files\"", "B"}},  // quotes are ordinary characters
        {"A\x7f\x80\xff B", {"A\x7f\x80\xff", "B"}},           // codes above 32 belong to words
        {"1 2 3 4", {"1", "2", "3", "4"}},
    };
    for (const auto& [text, words] : cases) EXPECT_EQ(Words(SplitCommandLine(text)), words) << text;
}

TEST(CommandWords, AReadyMadeListIsTakenElementByElement) {
    os::CommandLine line;
    // The blank, the quotes and the empty word must all survive: splitting would make two words of
    // "a b" and drop the empty one.
    line.words = {"a b", "\"c\"", ""};
    EXPECT_EQ(Words(CommandWords(line)), (std::vector<std::string>{"a b", "\"c\"", ""}));

    os::CommandLine text;
    // With this set, the words come from splitting the text, so the blanks at both ends give no
    // empty words.
    text.isText = true;
    text.text = " 1  B.TXT\tH.TXT ";
    EXPECT_EQ(Words(CommandWords(text)), (std::vector<std::string>{"1", "B.TXT", "H.TXT"}));
}

TEST(CommandWords, AWordIsCutAt255Characters) {
    // The 45 characters past the limit are dropped, not carried into a second word: B still comes
    // second.
    EXPECT_EQ(Words(SplitCommandLine(std::string(300, 'N') + " B H")),
              (std::vector<std::string>{std::string(255, 'N'), "B", "H"}));
}

TEST(Banner, LayoutAndLength) {
    const std::string banner = ToString(BannerLine());
    EXPECT_EQ(banner.size(), 78u);
    EXPECT_EQ(banner.substr(0, 20), "-_-_[Glimmerlog v1.0");
    EXPECT_EQ(banner.substr(banner.size() - 30), "]_-_-_-_-_-_-_-_-_-_-_-_-_-_-_");
    // The search gives the first bracket, so finding it at 78 - 30 = 48, where the closing pattern
    // starts, shows that none comes earlier.
    EXPECT_EQ(banner.find(']'), banner.size() - 30) << "the credit text holds no closing bracket";
}

TEST(TrailerLine, StoredScrambledAndReadableAfterOneUnscramble) {
    ShortText stored = TrailerLine;  // the program's own copy is made readable only by a run
    // The unscrambling changes its argument in place, so it works on a second copy and the stored
    // form stays at hand for the comparison below.
    ShortText readable = stored;
    UnscrambleText(readable, kScrambleOffset);
    EXPECT_EQ(ToString(readable), "@X08      -- Made by Glimlist, the Glimmerlog --");
    // Stops the test on another length, since the loop below reads positions 0 to 47 of both
    // copies.
    ASSERT_EQ(Length(stored), 48);
    for (int i = 0; i < 48; ++i) {  // no character of the line is stored as it reads
        const auto at = static_cast<std::size_t>(i);
        EXPECT_NE(stored.chars[at], readable.chars[at]) << "character " << i << " is stored readable";
    }
}

TEST(RuntimeErrorReport, ThreeDigitsAndUpperCaseHexSite) {
    struct Case {
        std::uint16_t error;
        FailureSite where;
        std::string report;
    };
    // The error is decimal, padded with zeros to three digits (2 gives 002), while each half of
    // the site is four hex digits: 0xABCD and 0xFFFF give ABCD:FFFF.
    const Case cases[] = {
        {2, site::kConfigOpen, "Runtime error 002 at 0002:0020.\r\n"},
        {100, site::kLogRead, "Runtime error 100 at 0003:0020.\r\n"},
        {5, site::kBulletinClose, "Runtime error 005 at 0005:00A0.\r\n"},
        {255, FailureSite{0xABCD, 0xFFFF}, "Runtime error 255 at ABCD:FFFF.\r\n"},
        {162, FailureSite{0, 1}, "Runtime error 162 at 0000:0001.\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(ToString(RuntimeErrorReport(c.error, c.where)), c.report);
}

}  // namespace
