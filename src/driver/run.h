// The run: the banner, the command line, and the fixed order of a bulletin run.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "text/short_text.h"

inline constexpr std::uint8_t kScrambleOffset = 0x5D;

// The banner line every run starts with (78 characters).
ShortText BannerLine();

// The trailer line as stored in the program: scrambled until the run makes it readable.
extern ShortText TrailerLine;

// Runs glimlist from start to end; never returns.
[[noreturn]] void RunGlimlist(const os::CommandLine& line);
