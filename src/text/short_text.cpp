// The counted text's operations: concatenation, equality, substring, search, decimal text.
#include "text/short_text.h"

// Implements the counted text's operations by value, with positions counted from 1 and 0 meaning
// not found. Results stop at 255 characters without an error.
ShortText operator+(const ShortText& a, const ShortText& b) {
    ShortText r = a;
    int room = kShortTextCapacity - a.length;
    // With 250 characters in a, room is 5, so a 10-character b loses its last five.
    int n = b.length < room ? b.length : room;
    for (int i = 0; i < n; ++i) r.chars[static_cast<std::size_t>(a.length + i)] = b.chars[static_cast<std::size_t>(i)];
    r.length = static_cast<std::uint8_t>(a.length + n);
    return r;
}

bool operator==(const ShortText& a, const ShortText& b) { return View(a) == View(b); }

ShortText Substring(const ShortText& text, std::int16_t index, std::int16_t count) {
    // An index below 1 becomes 1 without shortening count.
    int from = index < 1 ? 1 : index;
    int n = count < 0 ? 0 : count;
    if (from > text.length) return {};
    int left = text.length - from + 1;
    if (n > left) n = left;
    return ShortText(View(text).substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(n)));
}

int Search(const ShortText& pattern, const ShortText& text) {
    // An empty pattern is never found, whereas find would report a match at the start.
    if (pattern.length == 0 || pattern.length > text.length) return 0;
    std::size_t at = View(text).find(View(pattern));
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

ShortText DecimalText(std::uint16_t n) { return ShortText(std::to_string(n)); }

ShortText Repeated(char c, int n) {
    // Clamped first, as a negative n would convert to a huge size.
    if (n < 0) n = 0;
    if (n > kShortTextCapacity) n = kShortTextCapacity;
    return ShortText(std::string(static_cast<std::size_t>(n), c));
}
