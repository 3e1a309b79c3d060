// The small text functions: number grouping, two-digit fields, the date stamp, colour codes,
// the file name of a path and unscrambling.
#include "text/text_helpers.h"

#include <cmath>
#include <cstdio>

#include "platform/platform.h"

namespace {

// The decimal text of value: a minus sign when it is below zero, then the rounded magnitude.
ShortText PlainDecimal(double value) {
    if (std::isnan(value)) return ShortText("0");
    std::string text = value < 0 ? "-" : "";
    double magnitude = std::round(std::fabs(value));  // halves away from zero
    // Infinity has no digits to group, so a single 9 stands in for it.
    if (std::isinf(magnitude)) return ShortText(text + "9");
    // The largest double has 309 integer digits, so 400 bytes hold any finite value.
    char digits[400];
    std::snprintf(digits, sizeof digits, "%.0f", magnitude);
    return ShortText(text + digits);
}

}  // namespace

ShortText FormatCount(double value, std::int16_t width) {
    ShortText plain = PlainDecimal(value);
    int length = Length(plain);
    // For 3456789 the length is 7, giving 2 commas and a lead of 1; the loop then appends the
    // groups at positions 2 and 5 for 3,456,789.
    int commas = (length - 1) / 3;
    int lead = length - 3 * commas;
    ShortText grouped = Substring(plain, 1, static_cast<std::int16_t>(lead));
    for (int k = 0; k < commas; ++k) {
        grouped = grouped + ShortText(",") + Substring(plain, static_cast<std::int16_t>(lead + 3 * k + 1), 3);
    }
    if (Length(grouped) > width) return grouped;
    // The padded result is width + 1 long: 1,850 at width 6 gets two spaces. A text wider than
    // width returns above without any.
    int spaces = width - Length(grouped) + 1;
    return Repeated(' ', spaces) + grouped;
}

ShortText TwoDigits(std::uint16_t n) {
    ShortText digits = DecimalText(n);
    if (Length(digits) == 1) return ShortText("0") + digits;
    return digits;
}

ShortText DateStamp(int year, int month, int day) {
    ShortText digits = DecimalText(static_cast<std::uint16_t>(year));
    // Positions 3 and 4 of the year, so 2024 gives 24.
    return TwoDigits(static_cast<std::uint16_t>(month)) + ShortText("-") + TwoDigits(static_cast<std::uint16_t>(day)) +
           ShortText("-") + Substring(digits, 3, 2);
}

ShortText TodayStamp() {
    os::LocalDate today = os::Today();
    return DateStamp(today.year, today.month, today.day);
}

ShortText StripColourCodes(ShortText text) {
    static const ShortText marker("@X");
    // Each search restarts at the beginning because a removal can join a new marker: @@X12X34A
    // becomes @X34A, then A.
    for (int p = Search(marker, text); p != 0; p = Search(marker, text)) {
        // Length(text) as the count just means the whole rest, which Substring trims. A marker at
        // the very end loses only what is there.
        text = Substring(text, 1, static_cast<std::int16_t>(p - 1)) +
               Substring(text, static_cast<std::int16_t>(p + 4), static_cast<std::int16_t>(Length(text)));
    }
    return text;
}

int VisibleLength(const ShortText& text) { return Length(StripColourCodes(text)); }

// The view is copied into the result before the parameter it points into goes away.
ShortText NameOfPath(ShortText path) { return ShortText(NameInPath(path)); }

std::string_view NameInPath(const ShortText& path) {
    std::string_view chars = View(path);
    std::size_t i = chars.size();
    while (i > 0 && chars[i - 1] != '\\') --i;  // a path without one is its own name
    // A path ending in a backslash yields an empty name.
    return chars.substr(i);
}

void UnscrambleText(ShortText& text, std::uint8_t offset) {
    for (int i = 0; i < text.length; ++i) {
        auto& c = text.chars[static_cast<std::size_t>(i)];
        // Unsigned 8-bit arithmetic wraps, undoing ScrambledText for the same offset: 5 less 16
        // gives 245.
        c = static_cast<char>(static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) - offset));
    }
}
