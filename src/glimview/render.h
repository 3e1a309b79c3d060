// glimview's renderers: a bulletin (or any text carrying the host's "@X" colour codes) turned,
// a line at a time, into what a caller's screen shows, as ANSI colour, plain text, a
// standalone HTML page or an ANSI art file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "glimview/colour.h"

// How the preview is written.
enum class ViewMode { Ansi, Plain, Html, AnsiArt, Picture };

// One preview being written, from its first line to its last.
struct ViewRun {
    ViewMode mode = ViewMode::Plain;  // a picture is drawn from its ANSI art, so AnsiArt here
    LineColours colours;
    std::vector<ColourRun> runs;  // the runs of the piece at hand, the first runCount of them
    std::size_t runCount = 0;
    bool midLine = false;            // a piece of the line has been read
    bool stopped = false;            // a Ctrl-Z has ended the bulletin
    bool coloured = false;           // ANSI: an attribute is set on the terminal,
    std::uint8_t shown = 0;          // and this is it
    bool spanOpen = false;           // HTML: a span is open,
    std::uint8_t spanAttribute = 0;  // in this attribute
    std::string utf8;                // HTML: the run at hand in UTF-8, before it is escaped
};

// A preview in the mode (AnsiArt for a picture), with the start of its output (the head of
// the HTML page titled title) in out.
ViewRun StartView(ViewMode mode, std::string_view title, std::string& out);

// Adds to out what a piece of a line shows. lineEnd is the line end that closes the piece as
// the file has it (CR LF or LF), or empty when the line goes on in the next piece or the file
// ends. Line ends show as "\n" (ANSI art keeps them), the closing line holding 0x01 is left
// out (ANSI art keeps it), and nothing after a Ctrl-Z shows; false from then on.
bool AddToView(ViewRun& view, std::string_view piece, std::string_view lineEnd, std::string& out);

// Adds to out the end of the preview.
void FinishView(ViewRun& view, std::string& out);
