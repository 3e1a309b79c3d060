/*
 * Runs tables of command-line words through ParseViewOptions, one table it must accept and one it
 * must refuse. For an accepted line, ChosenMode then combines the parsed options with the terminal
 * flag to give the mode.
 */
#include "glimview/options.h"

#include <gtest/gtest.h>

namespace {

// The mode and file a command line asks for; with no mode, the terminal decides.
TEST(GlimviewOptions, ModeAndFile) {
    const struct {
        std::vector<std::string> words;
        // Decides only when no mode is named: {"--ansi", "b.txt"} stays Ansi with false here.
        bool terminal;
        ViewMode mode;
        // Empty when no file is named; after "--" even "--html" lands here as a file.
        std::string file;
    } cases[] = {
        {{}, true, ViewMode::Ansi, ""},
        {{}, false, ViewMode::Plain, ""},
        {{"NEWFILES.BBS"}, false, ViewMode::Plain, "NEWFILES.BBS"},
        {{"--ansi", "b.txt"}, false, ViewMode::Ansi, "b.txt"},
        {{"b.txt", "--plain"}, true, ViewMode::Plain, "b.txt"},
        {{"--html", "-"}, true, ViewMode::Html, "-"},
        {{"--html", "--html"}, false, ViewMode::Html, ""},
        {{"--", "--html"}, true, ViewMode::Ansi, "--html"},
        {{"--ans", "b.txt"}, true, ViewMode::AnsiArt, "b.txt"},
        {{"--png"}, false, ViewMode::Picture, ""},
    };
    for (const auto& c : cases) {
        ViewOptions options;
        std::string error;
        // A refusal here ends the whole test, so later cases do not run.
        ASSERT_TRUE(ParseViewOptions(c.words, options, error)) << error;
        EXPECT_EQ(ChosenMode(options, c.terminal), c.mode) << ::testing::PrintToString(c.words);
        EXPECT_EQ(options.file, c.file);
    }
}

// Two different modes conflict, while the same mode twice is accepted above.
TEST(GlimviewOptions, RefusesWhatIsNoCommandLine) {
    const std::vector<std::string> refused[] = {
        {"--colour"}, {"-x"}, {"a.txt", "b.txt"}, {"--ansi", "--html"}, {"--ans", "--png"},
    };
    for (const auto& words : refused) {
        ViewOptions options;
        std::string error;
        EXPECT_FALSE(ParseViewOptions(words, options, error)) << ::testing::PrintToString(words);
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
