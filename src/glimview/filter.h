// The screen filter: which of a file's bytes reach a caller's screen. Every escape sequence
// but those kept goes whole, and so does every control byte but CR, LF, tab and backspace.
#pragma once

#include <string>
#include <string_view>

// Which of a file's escape sequences reach the screen: those of a caller's ANSI.SYS screen,
// or none at all. A caller's screen keeps colour (m), cursor moves (A B C D H f), erasing
// (J K, modes 0-2) and cursor save and restore (s u, no parameters), each with numeric
// parameters only.
enum class Sequences { CallerScreen, None };

// A sequence of a caller's screen longer than this is no sequence of one, and goes.
inline constexpr std::size_t kLongestKeptSequence = 32;

// Where the filter is within one line of the file, kept from one piece of the line to the next.
struct ScreenFilter {
    // In the text; after an ESC; in the intermediates of an ESC sequence; in a CSI (ESC [) or
    // in a quoted ANSI.SYS string inside one; in a control string (OSC, DCS, SOS, PM, APC and
    // the window name of screen and tmux, ESC k).
    enum class State { Text, Escape, Intermediates, Csi, CsiQuote, ControlString };
    Sequences kept = Sequences::None;
    State state = State::Text;
    std::string sequence;  // the CSI read so far, while it may still be kept
};

// Appends to out what of the bytes reaches the screen; a sequence the bytes leave open is
// held, to be ended or kept by what comes next.
void FilterBytes(ScreenFilter& filter, std::string_view bytes, std::string& out);

// Ends whatever sequence or string is open, which shows nothing: at each line end and at
// each colour code, so that nothing a file leaves open takes in the lines after it.
void EndOpenSequence(ScreenFilter& filter);

// The text through the filter, each line (up to LF) on its own; CR and LF pass.
std::string ScreenText(std::string_view text, Sequences kept);
