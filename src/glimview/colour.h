// The host's colour codes: "@X" and two hexadecimal digits set the PC text attribute of what
// follows; here they split a line into colour runs, and become ANSI and ANSI.SYS sequences.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "glimview/filter.h"

// The PC text attribute a caller's screen starts with: light grey on black.
inline constexpr std::uint8_t kDefaultAttribute = 0x07;

// A stretch of one line shown in one attribute, as the screen filter leaves it.
struct ColourRun {
    std::uint8_t attribute = kDefaultAttribute;  // high digit background, low digit foreground
    bool coded = false;                          // a colour code starts it
    std::string text;                            // the host's code page 437 bytes
};

// Where the colour runs are, from one piece of a line to the next and one line to the next.
struct LineColours {
    std::uint8_t attribute = kDefaultAttribute;
    std::string carry;    // the start of a colour code that the last piece of a line ended with
    ScreenFilter filter;  // its sequences, which a colour code or a line end closes
};

// The attribute the colour code at position at of text sets, if a code with two hexadecimal
// digits of either case is there.
std::optional<std::uint8_t> ColourCodeAt(std::string_view text, std::size_t at);

// The piece of a line in colour runs through the filter, into the first of runs (the first
// run in the attribute the piece starts with): how many. A piece that does not end its line
// may end with the start of a colour code, which waits for the next piece; lineEnds closes
// the line. The runs after those keep their buffers for the next piece.
std::size_t ColourRunsOf(LineColours& colours, std::string_view piece, bool lineEnds, std::vector<ColourRun>& runs);

// The ANSI SGR sequence that sets a PC attribute on a caller's terminal.
std::string_view AnsiAttribute(std::uint8_t attribute);

// The ANSI.SYS sequence that sets a PC attribute, as ANSI art files and BBS terminals know it:
// ESC[0, then 1 for a bright foreground and 5 for a background of 8-F, then 30-37 and 40-47.
std::string_view AnsiSysAttribute(std::uint8_t attribute);
