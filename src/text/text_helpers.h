// The small text functions the bulletin, the host readers and the driver share.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/short_text.h"

// The number with comma groups, behind spaces up to width + 1 characters when it fits.
ShortText FormatCount(double value, std::int16_t width);

// The decimal digits of n, with a leading zero when there is only one.
ShortText TwoDigits(std::uint16_t n);

// A date as the host writes it into its upload log, MM-DD-YY: two-digit month and day, and
// the year's third and fourth digits.
ShortText DateStamp(int year, int month, int day);

// Today's local date as MM-DD-YY, read once from the system's clock.
ShortText TodayStamp();

// The text with every colour code ("@X" and the two characters after it) removed.
ShortText StripColourCodes(ShortText text);

// How many characters of the text a caller sees: its length without colour codes.
int VisibleLength(const ShortText& text);

// The file name at the end of a DOS path: everything after the last backslash.
ShortText NameOfPath(ShortText path);

// The same file name, as a view into the path itself (valid while the path lives).
std::string_view NameInPath(const ShortText& path);

// Turns a text stored with each code raised by offset back into its readable form.
void UnscrambleText(ShortText& text, std::uint8_t offset);

// The stored form of a readable text: each code raised by offset, modulo 256.
constexpr ShortText ScrambledText(std::string_view readable, std::uint8_t offset) {
    ShortText t(readable);
    for (int i = 0; i < t.length; ++i) {
        auto& c = t.chars[static_cast<std::size_t>(i)];
        c = static_cast<char>(static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) + offset));
    }
    return t;
}
