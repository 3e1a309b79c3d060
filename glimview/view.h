// glimview's renderer: a bulletin (or any text carrying the host's "@X" colour codes) turned
// into what a caller's screen shows, as ANSI colour, plain text, a standalone HTML page, an
// ANSI art file or a PNG picture.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How the preview is written.
enum class ViewMode { Ansi, Plain, Html, AnsiArt, Picture };

// The PC text attribute a caller's screen starts with: light grey on black.
inline constexpr std::uint8_t kDefaultAttribute = 0x07;

// A stretch of text shown in one attribute; line ends inside it are "\n".
struct ColourRun {
    std::uint8_t attribute = kDefaultAttribute;  // high digit background, low digit foreground
    std::string text;                            // the host's code page 437 bytes
};

// The visible text of a bulletin in colour runs: line ends (CR LF or LF) become "\n", the
// closing line holding 0x01 and everything after a Ctrl-Z are left out, and every "@X" with
// two hexadecimal digits sets the attribute; other "@X" texts are shown as they stand.
std::vector<ColourRun> ColourRuns(std::string_view bulletin);

// The ANSI SGR sequence that sets a PC attribute on a caller's terminal.
std::string AnsiAttribute(std::uint8_t attribute);

// The ANSI.SYS sequence that sets a PC attribute, as ANSI art files and BBS terminals know it:
// ESC[0, then 1 for a bright foreground and 5 for a background of 8-F, then 30-37 and 40-47.
std::string AnsiSysAttribute(std::uint8_t attribute);

// The bulletin as an ANSI art (.ANS) file: each colour code with two hexadecimal digits
// becomes its ANSI.SYS sequence and every other byte stays as the bulletin holds it (code
// page 437, CR LF, the closing line, and whatever follows a Ctrl-Z, where no code is read).
std::string RenderAnsiArt(std::string_view bulletin);

// The bulletin as a caller's ANSI terminal shows it, in UTF-8.
std::string RenderAnsi(std::string_view bulletin);

// The bulletin's text with its colour codes removed, in UTF-8.
std::string RenderPlain(std::string_view bulletin);

// The bulletin as a standalone dark fixed-width HTML page titled title, one span per colour run.
std::string RenderHtml(std::string_view bulletin, std::string_view title);

// The bulletin in the chosen mode; a picture is the PNG of its ANSI art (see picture.h).
std::string Render(std::string_view bulletin, ViewMode mode, std::string_view title);
