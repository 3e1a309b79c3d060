// The host's code page 437 as UTF-8, from a table of its 128 high characters, the same on
// every system and build.
#pragma once

#include <string>
#include <string_view>

// Appends the code page 437 bytes to utf8 as the characters a caller's PC screen shows:
// ASCII as it is, box-drawing, accented letters and symbols for 0x80-0xFF.
void AppendCp437AsUtf8(std::string& utf8, std::string_view bytes);

// The code page 437 bytes as UTF-8.
std::string Cp437ToUtf8(std::string_view bytes);
