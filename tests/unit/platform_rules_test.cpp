// The platform's rules that hold on every system: the DOS name cut, the drive letter, ASCII
// case folding, the search patterns, the environment-entry match and the refresh's report
// text. They run on every build.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/dos_names.h"
#include "platform/environment_entry.h"
#include "platform/platform.h"
#include "platform/refresh_seam.h"

namespace {

TEST(DosNameOf, CutsAtTheFirstNulThenAtSeventyNineCharacters) {
    struct Case {
        std::string name;
        std::string expected;
    };
    const std::string long80 = "C:\\" + std::string(77, 'A');  // 80 characters
    const Case cases[] = {
        {"C:\\FILES\\A.ZIP", "C:\\FILES\\A.ZIP"},
        {long80, long80.substr(0, 79)},
        {long80.substr(0, 79), long80.substr(0, 79)},
        {std::string("A.ZIP\0B.ZIP", 11), "A.ZIP"},
        {std::string("\0A", 2), ""},
        {long80 + std::string("\0", 1), long80.substr(0, 79)},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(os::DosNameOf(c.name)), c.expected) << c.name.size();
}

TEST(DriveLetterOf, ALetterAndAColonAtTheStartInCapitals) {
    struct Case {
        std::string name;
        std::optional<char> drive;
    };
    const Case cases[] = {
        {"C:\\BBS", 'C'},
        {"c:\\bbs", 'C'},
        {"z:", 'Z'},
        {"A:FILE", 'A'},
        {"C", std::nullopt},
        {":", std::nullopt},
        {"", std::nullopt},
        {"1:\\X", std::nullopt},
        {"@:", std::nullopt},
        {"[:", std::nullopt},
        {"`:", std::nullopt},
        {"{:", std::nullopt},
        {"CC:", std::nullopt},
        {"\x8E:", std::nullopt},
        {"\\C:", std::nullopt},
        {std::string("\0C:", 3), std::nullopt},  // the name ends at its NUL
    };
    for (const Case& c : cases) EXPECT_EQ(os::DriveLetterOf(c.name), c.drive) << c.name;
}

TEST(FoldCase, MakesOnlyTheAsciiCapitalsSmall) {
    struct Case {
        char in;
        char out;
    };
    const Case cases[] = {
        {'A', 'a'},
        {'Z', 'z'},
        {'M', 'm'},
        {'a', 'a'},
        {'z', 'z'},
        {'@', '@'},  // just below A
        {'[', '['},  // just above Z
        {'`', '`'},
        {'{', '{'},
        {'0', '0'},
        {'\\', '\\'},
        {'\x8E', '\x8E'},  // a capital of the host's code
                           // page stays: DOS folds ASCII only
                           // here
        {'\xC4', '\xC4'},
        {'\0', '\0'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(os::FoldCase(c.in))),
                  static_cast<int>(static_cast<unsigned char>(c.out)))
            << "character " << static_cast<int>(static_cast<unsigned char>(c.in));
    }
    EXPECT_EQ(os::FoldedCase("Game.ZIP\x8E"), "game.zip\x8E");
}

TEST(WildMatch, QuestionIsOneCharacterStarIsAnyRunCaseIgnored) {
    struct Case {
        std::string pattern;
        std::string name;
        bool matches;
    };
    const Case cases[] = {
        {"A.ZIP", "a.zip", true},
        {"A.ZIP", "A.ZIP", true},
        {"A.ZIP", "A.ZIPX", false},
        {"A.ZIP", "A.ZI", false},
        {"?.ZIP", "B.zip", true},
        {"?.ZIP", ".ZIP", false},  // ? is exactly one character
        {"?.ZIP", "AB.ZIP", false},
        {"*", "", true},
        {"*", "anything", true},
        {"*.*", "README", false},  // no dot in the name: the pattern's dot is not there
        {"*.*", "a.b", true},
        {"*.ZIP", ".zip", true},  // a star takes no character too
        {"*.ZIP", "a.zip.bak", false},
        {"A*B*C", "AxxBxxC", true},
        {"A*B*C", "AxxCxxB", false},
        {"A*B", "AB", true},
        {"*AB", "AAB", true},  // the star must give back what it took
        {"**", "x", true},
        {"", "", true},
        {"", "a", false},
        {"a", "", false},
        {"\x8E.ZIP", "\x84.ZIP", false},  // code-page letters are never folded
        {"@", "`", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(os::WildMatch(c.pattern, c.name), c.matches) << c.pattern << " against " << c.name;
    }
}

TEST(HasWildcards, OnlyQuestionMarkAndStar) {
    EXPECT_TRUE(os::HasWildcards("A?.ZIP"));
    EXPECT_TRUE(os::HasWildcards("*"));
    EXPECT_FALSE(os::HasWildcards("A[1].ZIP"));
    EXPECT_FALSE(os::HasWildcards(""));
}

TEST(NameEndsWith, TheEndingIgnoringOnlyAsciiCase) {
    struct Case {
        std::string name;
        std::string ending;
        bool ends;
    };
    const Case cases[] = {
        {"C:\\BBS\\NEWFILES.BBS.$$$", ".$$$", true},
        {"newfiles.Lck", ".LCK", true},
        {"NEWFILES.LCKX", ".LCK", false},
        {"LCK", ".LCK", false},         // shorter than the ending
        {"FILE.\x8E", ".\x84", false},  // bytes above 127 keep their case
        {"FILE.@[", ".`{", false},      // the neighbours of A and Z are no letters
        {"ANY", "", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(os::NameEndsWith(c.name, c.ending), c.ends) << c.name << " ends with " << c.ending;
    }
}

TEST(EnvironmentEntry, OnlyTheExactNameBeforeTheEqualsSignAnswers) {
    struct Case {
        std::string entry;
        std::string name;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"SYSTEM=C:\\BBS", "SYSTEM", "C:\\BBS"},
        {"SYSTEM=", "SYSTEM", ""},
        {"SYSTEM=a=b", "SYSTEM", "a=b"},             // the first = ends the name
        {"system=C:\\BBS", "SYSTEM", std::nullopt},  // case counts
        {"SYSTEMX=C:\\BBS", "SYSTEM", std::nullopt},
        {"SYSTE=C:\\BBS", "SYSTEM", std::nullopt},
        {"SYSTEM", "SYSTEM", std::nullopt},  // no equals sign: no value
        {"=C:\\BBS", "", "C:\\BBS"},
        {"", "SYSTEM", std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<std::string_view> got = os::EntryValue(c.entry, c.name);
        std::optional<std::string> value = got ? std::optional<std::string>(std::string(*got)) : std::nullopt;
        EXPECT_EQ(value, c.value) << c.entry << " asked for " << c.name;
    }
}

// A name from the host's files reaches the report as text: every control character a
// terminal would act on is a '?' (a terminal of 8-bit characters takes any byte 0x80-0x9F
// for one, 0x9B for CSI, even inside a UTF-8 character), and everything else, code-page and
// UTF-8 letters among it, stays as it is.
TEST(ReportText, ControlCharactersBecomeQuestionMarks) {
    struct Case {
        std::string line;
        std::string shown;
    };
    const Case cases[] = {
        {"* Watching /srv/bbs/c/BBS/LOGS/UPLOAD.DAT", "* Watching /srv/bbs/c/BBS/LOGS/UPLOAD.DAT"},
        {"LO\x1b[2JGS", "LO?[2JGS"},                 // ESC: a CSI sequence
        {"A\x1b]0;title\007B", "A?]0;title?B"},      // an OSC sequence and BEL
        {std::string("A\0B\r\n\tC", 7), "A?B???C"},  // NUL, CR, LF, TAB
        {"A\177B", "A?B"},                           // DEL
        {"A\302\2332J", "A?2J"},                     // U+009B, CSI as UTF-8 writes it
        {"A\xc2\x80\xc2\x9f", "A??"},                // the ends of the C1 range
        {"A\x9b"
         "2J",
         "A?2J"},                                                          // a raw CSI byte
        {"\x80\x8e\x9f\x7f\xa0\xff", "????\xa0\xff"},                      // the C1 bytes' ends, and past them
        {"GAME\x8e.ZIP \xe1\x9b", "GAME?.ZIP \xe1?"},                      // code page 437: C1 bytes go, letters stay
        {"\xc3\x9b \xe2\x82\xac", "? ?"},                                  // U+00DB and the euro sign hold 0x9B, 0x82
        {"\xc2\xa0\xc3\xa9\xe4\xb8\xad", "\xc2\xa0\xc3\xa9\xe4\xb8\xad"},  // NBSP, e acute, a CJK letter stay
        {"A\xc2", "A\xc2"},                                                // a lone lead byte at the end
        {"\xe2\x82", "\xe2?"},                                             // a cut character: its C1 byte goes
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(os::ReportText(c.line), c.shown) << c.line;
}

}  // namespace
