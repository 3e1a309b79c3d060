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

// Which of a file's escape sequences reach the screen: those of a caller's ANSI.SYS screen,
// or none at all.
enum class Sequences { CallerScreen, None };

// The code page 437 text with every escape sequence other than those kept removed whole, up
// to its end or terminator (or to the end of the text, where it is cut off), and every
// control byte other than CR, LF, tab and backspace (the other C0 bytes and DEL) dropped.
// A caller's screen keeps colour (m), cursor moves (A B C D H f), erasing (J K, modes 0-2)
// and cursor save and restore (s u, no parameters), each with numeric parameters only.
std::string ScreenText(std::string_view text, Sequences kept);

// The visible text of a bulletin in colour runs: line ends (CR LF or LF) become "\n", the
// closing line holding 0x01 and everything after a Ctrl-Z are left out, and every "@X" with
// two hexadecimal digits sets the attribute; other "@X" texts are shown as they stand.
std::vector<ColourRun> ColourRuns(std::string_view bulletin);

// The ANSI SGR sequence that sets a PC attribute on a caller's terminal.
std::string AnsiAttribute(std::uint8_t attribute);

// The ANSI.SYS sequence that sets a PC attribute, as ANSI art files and BBS terminals know it:
// ESC[0, then 1 for a bright foreground and 5 for a background of 8-F, then 30-37 and 40-47.
std::string AnsiSysAttribute(std::uint8_t attribute);

// The bulletin as an ANSI art (.ANS) file, up to a Ctrl-Z: each colour code with two
// hexadecimal digits becomes its ANSI.SYS sequence, the text goes through ScreenText for a
// caller's screen, and the closing line stays as it is (code page 437 and CR LF stay too).
std::string RenderAnsiArt(std::string_view bulletin);

// The bulletin as a caller's ANSI terminal shows it, in UTF-8, through ScreenText.
std::string RenderAnsi(std::string_view bulletin);

// The bulletin's text with its colour codes and every escape sequence removed, in UTF-8.
std::string RenderPlain(std::string_view bulletin);

// The bulletin as a standalone dark fixed-width HTML page titled title, one span per colour run.
std::string RenderHtml(std::string_view bulletin, std::string_view title);

// The bulletin in the chosen mode; a picture is the PNG of its ANSI art (see picture.h).
std::string Render(std::string_view bulletin, ViewMode mode, std::string_view title);
