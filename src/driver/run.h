// The run: the banner, the command line, and the fixed order of a bulletin run.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "text/short_text.h"

inline constexpr std::uint8_t kScrambleOffset = 0x5D;

// The banner line every run starts with (78 characters).
ShortText BannerLine();

// The trailer line as stored in the program: scrambled until the run makes it readable.
extern ShortText TrailerLine;

// The words of a command-line text: split at every character of code 32 or below.
std::vector<ShortText> SplitCommandLine(std::string_view text);

// The command-line words, from the text or the ready-made list the system gives.
std::vector<ShortText> CommandWords(const os::CommandLine& line);

// Runs glimlist from start to end; never returns.
[[noreturn]] void RunGlimlist(const os::CommandLine& line);
