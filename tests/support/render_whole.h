// A whole bulletin previewed at once, through the line-at-a-time preview glimview writes.
#pragma once

#include <string>
#include <string_view>

#include "glimview/render.h"

// The whole bulletin in the mode, a line at a time, as glimview writes it; no picture.
std::string RenderText(std::string_view bulletin, ViewMode mode, std::string_view title = {});

// The bulletin as an ANSI art (.ANS) file, up to a Ctrl-Z: each colour code with two
// hexadecimal digits becomes its ANSI.SYS sequence, the text goes through the filter for a
// caller's screen, and the closing line stays as it is (code page 437 and CR LF stay too).
std::string RenderAnsiArt(std::string_view bulletin);

// The bulletin as a caller's ANSI terminal shows it, in UTF-8, through the filter.
std::string RenderAnsi(std::string_view bulletin);

// The bulletin's text with its colour codes and every escape sequence removed, in UTF-8.
std::string RenderPlain(std::string_view bulletin);

// The bulletin as a standalone dark fixed-width HTML page titled title, one span per colour run.
std::string RenderHtml(std::string_view bulletin, std::string_view title);
