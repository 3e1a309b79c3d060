// ShortText: the host's counted text of 0 to 255 single-byte characters.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kShortTextCapacity = 255;

// A text as the host stores it: a length and up to 255 bytes, taken as they stand.
struct ShortText {
    std::uint8_t length = 0;
    std::array<char, kShortTextCapacity> chars{};

    // A text made of the first 255 bytes of s.
    constexpr ShortText() = default;
    constexpr ShortText(std::string_view s) {  // NOLINT: implicit from literals on purpose
        const std::size_t n = s.size() < kShortTextCapacity ? s.size() : kShortTextCapacity;
        for (std::size_t i = 0; i < n; ++i) chars[i] = s[i];
        length = static_cast<std::uint8_t>(n);
    }
    constexpr ShortText(const char* s) : ShortText(std::string_view(s)) {}  // NOLINT
};

// The number of characters of t, 0 to 255.
constexpr int Length(const ShortText& t) { return t.length; }

// The characters of t as a byte view (valid while t lives).
inline std::string_view View(const ShortText& t) { return {t.chars.data(), t.length}; }

// The characters of t as a std::string, for handing to the platform layer.
inline std::string ToString(const ShortText& t) { return std::string(View(t)); }

// a followed by b, keeping the first 255 characters.
ShortText operator+(const ShortText& a, const ShortText& b);

// True when a and b hold the same bytes in the same order.
bool operator==(const ShortText& a, const ShortText& b);

// Up to count characters of text from position index (counted from 1), cut as the host cuts.
ShortText Substring(const ShortText& text, std::int16_t index, std::int16_t count);

// Position (from 1) of the first occurrence of pattern in text, 0 when there is none.
int Search(const ShortText& pattern, const ShortText& text);

// The decimal digits of n, no sign and no fill ("0" for zero).
ShortText DecimalText(std::uint16_t n);

// n copies of the character c, at most 255 of them.
ShortText Repeated(char c, int n);
