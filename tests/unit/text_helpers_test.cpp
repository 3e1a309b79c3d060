// The counted text and the small text helpers, at the edges where they can go wrong.
#include "text/text_helpers.h"

#include <gtest/gtest.h>

#include <string>

#include "short_text_checks.h"
#include "text/short_text.h"

namespace {

// The value is a double so that one table can hold halves and counts beyond 32 bits; the widths
// must fit 16 bits, because the check narrows them.
struct CountCase {
    double value;
    int width;
    std::string expected;
};

// The result is filled with spaces on the left to one character more than the width: 1234 at width
// 5 gives six characters. Commas are placed by counting threes from the right with the sign
// counted like a digit, so -123 becomes "-,123" while -12 gets no comma.
TEST(FormatCount, GroupsSignsAndWidths) {
    const CountCase cases[] = {
        {1234567, 14, Spaces(6) + "1,234,567"},
        {0, 5, Spaces(5) + "0"},
        {1234, 5, " 1,234"},
        {12345, 5, "12,345"},  // wider than the width: no space, not cut
        {123456, 9, Spaces(3) + "123,456"},
        {2147483647, 14, "  2,147,483,647"},
        {-2147483648.0, 14, " -2,147,483,648"},
        {-123, 5, " -,123"},  // the sign alone forms the leftmost group
        {-123456, 9, " -,123,456"},
        {-123456789, 14, "  -,123,456,789"},
        {-1234567890, 14, " -1,234,567,890"},
        {-12, 5, "   -12"},
        {-1, 5, "    -1"},
        {999, 3, " 999"},
        {1000, 3, "1,000"},
        {999999999999.0, 14, "999,999,999,999"},
        {-99999999999.0, 14, "-99,999,999,999"},
        {5, -1, "5"},
        {1000, 0, "1,000"},
        {32767, 5, "32,767"},
        {-32768, 9, "   -32,768"},
        {2.5, 1, " 3"},  // halves away from zero
        {-2.5, 1, "-3"},
        {-0.4, 2, " -0"},  // the sign comes from the value before rounding
    };
    for (const CountCase& c : cases) {
        EXPECT_EQ(S(FormatCount(c.value, static_cast<std::int16_t>(c.width))), c.expected)
            << "value " << c.value << " width " << c.width;
    }
}

// The fill comes before the cut, so it is the number's end that is lost. At width 255 the text for
// 12 would be 254 spaces and two digits, 256 characters, and only the "1" stays. Width 32767 also
// shows that the extra character must not wrap a 16-bit sum.
TEST(FormatCount, WideFieldsAreCutAt255Characters) {
    EXPECT_EQ(S(FormatCount(5, 254)), Spaces(254) + "5");   // 255: fits exactly
    EXPECT_EQ(S(FormatCount(12, 255)), Spaces(254) + "1");  // the number loses its end
    EXPECT_EQ(S(FormatCount(1234, 300)), Spaces(255));
    EXPECT_EQ(S(FormatCount(-7, 32767)), Spaces(255));
}

// Two is a minimum and not a limit: 100 keeps its three digits.
TEST(TwoDigits, PadsOnlySingleDigits) {
    EXPECT_EQ(S(TwoDigits(0)), "00");
    EXPECT_EQ(S(TwoDigits(7)), "07");
    EXPECT_EQ(S(TwoDigits(10)), "10");
    EXPECT_EQ(S(TwoDigits(100)), "100");
    EXPECT_EQ(S(TwoDigits(65535)), "65535");
}

// The century is lost, so 2000 and 2100 both end in "00". Month and day are filled to two digits,
// which keeps each of these stamps at eight characters.
TEST(DateStamp, MonthDayAndTheYearsLastTwoDigits) {
    struct Case {
        int year, month, day;
        std::string stamp;
    };
    const Case cases[] = {
        {1999, 12, 31, "12-31-99"}, {2000, 1, 1, "01-01-00"},  {2069, 7, 4, "07-04-69"},  {2070, 10, 9, "10-09-70"},
        {2026, 9, 30, "09-30-26"},  {2026, 11, 5, "11-05-26"}, {2100, 2, 28, "02-28-00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(S(DateStamp(c.year, c.month, c.day)), c.stamp) << c.year << "-" << c.month << "-" << c.day;
    }
}

// A code is "@X" and up to two characters after it. In "@@X07X12" the first marker is at the
// second character; taking out "@X07" joins the leading "@" to "X12", so the search has to look
// again at text before the cut.
TEST(StripColourCodes, RemovesEveryCodeIncludingOnesARemovalForms) {
    const std::pair<std::string, std::string> cases[] = {
        {"@X07NEW.ZIP", "NEW.ZIP"}, {"A@X16B@X07", "AB"},       {"@@X07X12", ""},  // removing @X07 leaves @X12
        {"@X@X12", "12"},     // the code's two characters may be "@X" themselves
        {"NAME@X", "NAME"},   // a marker at the very end
        {"NAME@X0", "NAME"},  // a marker and one more character
        {"@x07", "@x07"},     // lower-case x opens nothing
        {"@ X07", "@ X07"},         {"PLAIN.TXT", "PLAIN.TXT"}, {"", ""},
    };
    for (const auto& [text, stripped] : cases) {
        EXPECT_EQ(S(StripColourCodes(ShortText(text))), stripped) << text;
        // The visible length must agree with the stripped text, or columns measured by one and
        // filled from the other would drift.
        EXPECT_EQ(VisibleLength(ShortText(text)), static_cast<int>(stripped.size())) << text;
    }
}

TEST(StripColourCodes, HandlesAFullLengthText) {
    // 63 codes of four characters make 252, and "ABC" fills the text to exactly 255.
    std::string codes;
    while (codes.size() < 252) codes += "@X07";
    EXPECT_EQ(VisibleLength(ShortText(codes + "ABC")), 3);
    EXPECT_EQ(VisibleLength(ShortText(std::string(255, 'A'))), 255);
}

TEST(NameOfPath, TakesWhatFollowsTheLastBackslash) {
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\UPLOADS\\NEW.ZIP", "NEW.ZIP"},
        {"C:\\UPLOADS\\", ""},
        {"\\A", "A"},
        {"\\", ""},
        {"C:\\A\\B\\\\C.TXT", "C.TXT"},
        {"NOSLASH.TXT", "NOSLASH.TXT"},  // no backslash: the whole text
        {"C:NAME", "C:NAME"},
        {"", ""},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(S(NameOfPath(ShortText(path))), name) << path;
}

// Each byte has the offset subtracted modulo 256: 0x10 less 0x20 gives 0xF0. The explicit length 4
// is needed because the first byte is a NUL.
TEST(UnscrambleText, WrapsBelowTheOffsetAndKeepsTheLength) {
    ShortText t(std::string_view("\x00\x10\x7F\xFF", 4));
    UnscrambleText(t, 0x20);
    EXPECT_EQ(S(t), std::string("\xE0\xF0\x5F\xDF", 4));

    ShortText empty;
    UnscrambleText(empty, 0x5D);
    EXPECT_EQ(Length(empty), 0);

    // The values 0 to 254 are as many characters as a counted text holds; a 256th would be dropped
    // and the round trip would fail.
    std::string every;
    for (int c = 0; c < 255; ++c) every.push_back(static_cast<char>(c));
    for (int offset : {0, 1, 0x5D, 255}) {
        ShortText stored = ScrambledText(every, static_cast<std::uint8_t>(offset));
        ASSERT_EQ(Length(stored), 255);
        // The first character is 0, so its stored byte is the offset itself. This pins the
        // scrambling on its own, which the round trip alone would not.
        EXPECT_EQ(static_cast<std::uint8_t>(stored.chars[0]), offset);
        UnscrambleText(stored, static_cast<std::uint8_t>(offset));
        EXPECT_EQ(S(stored), every) << "offset " << offset;
    }
}

TEST(ShortText, AssignmentAndConcatenationKeepTheFirst255) {
    EXPECT_EQ(S(ShortText(std::string(300, 'A'))), std::string(255, 'A'));
    ShortText a(std::string(200, 'A')), b(std::string(100, 'B'));
    EXPECT_EQ(S(a + b), std::string(200, 'A') + std::string(55, 'B'));
    EXPECT_EQ(S(b + a), std::string(100, 'B') + std::string(155, 'A'));
    EXPECT_EQ(S(ShortText(std::string(255, 'A')) + ShortText("B")), std::string(255, 'A'));
    EXPECT_EQ(S(ShortText() + ShortText("B")), "B");
    EXPECT_EQ(S(ShortText(std::string("A\0B", 3))), std::string("A\0B", 3));  // bytes as they stand
}

// Positions count from 1. An index below 1 is taken as 1 without shortening the count, so -300
// with 3 gives "ABC". An index past the end or a count below 1 gives an empty text.
TEST(ShortText, SubstringClampsIndexAndCount) {
    const ShortText text("ABCDE");
    struct Case {
        int index, count;
        std::string expected;
    };
    const Case cases[] = {
        {1, 5, "ABCDE"}, {2, 2, "BC"}, {0, 2, "AB"}, {-300, 3, "ABC"},  {5, 1, "E"},    {5, 9, "E"},
        {6, 1, ""},      {3, 0, ""},   {3, -1, ""},  {3, 32767, "CDE"}, {32767, 1, ""}, {-32768, -32768, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(S(Substring(text, static_cast<std::int16_t>(c.index), static_cast<std::int16_t>(c.count))),
                  c.expected)
            << c.index << "," << c.count;
    }
    EXPECT_EQ(S(Substring(ShortText(), 1, 1)), "");
    // At the last possible position, index plus count is 256, which would wrap to 0 in a single
    // byte.
    const std::string chars = std::string(254, 'A') + "Z";
    const ShortText full(chars);
    EXPECT_EQ(S(Substring(full, 255, 1)), "Z");
}

// The result is a position from 1, and 0 means not found, also for an empty pattern. "@X0" fails
// at 2 on its third character and must still be found at 4.
TEST(ShortText, SearchIsExactAndFindsTheFirst) {
    const ShortText text("a@X@X07");
    EXPECT_EQ(Search("@X", text), 2);
    EXPECT_EQ(Search("@X0", text), 4);
    EXPECT_EQ(Search("07", text), 6);
    EXPECT_EQ(Search("@x", text), 0);  // no case folding
    EXPECT_EQ(Search("", text), 0);
    EXPECT_EQ(Search("a@X@X07!", text), 0);  // longer than the text
    EXPECT_EQ(Search("a@X@X07", text), 1);
    EXPECT_EQ(Search("A", ShortText()), 0);
}

// Length and characters both count, so a trailing NUL makes a different text.
TEST(ShortText, EqualityLooksOnlyAtTheCharacters) {
    ShortText a("ABC"), b("AB");
    a.length = 2;  // the byte left behind is no part of the text
    EXPECT_EQ(a, b);
    EXPECT_NE(ShortText("AB"), ShortText("ab"));
    EXPECT_NE(ShortText("AB"), ShortText(std::string("AB\0", 3)));
    EXPECT_EQ(ShortText(), ShortText(""));
}

TEST(ShortText, DecimalTextHasNoFill) {
    EXPECT_EQ(S(DecimalText(0)), "0");
    EXPECT_EQ(S(DecimalText(7)), "7");
    EXPECT_EQ(S(DecimalText(1997)), "1997");
    EXPECT_EQ(S(DecimalText(65535)), "65535");
}

}  // namespace
