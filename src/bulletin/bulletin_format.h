// The bytes every bulletin is made of, for glimlist that writes it and for the programs that
// read one (glimlist-refresh, glimview): its line end and the closing line that ends it.
// Constants only, so that a reader needs nothing else of glimlist to include it.
#pragma once

#include <cstddef>
#include <string_view>

// Every line of a bulletin ends so, as the callers' terminals take it.
inline constexpr std::string_view kBulletinLineEnd = "\r\n";

// The text of the closing line, the last line of every complete bulletin (0x01).
inline constexpr std::string_view kClosingLine = "\x01";

// How many bytes the closing line and its line end take at the end of a bulletin.
inline constexpr std::size_t kClosingLineWithEndSize = kClosingLine.size() + kBulletinLineEnd.size();

// True when the bytes are the closing line and its line end: how a complete bulletin ends.
constexpr bool IsClosingLineWithEnd(std::string_view bytes) {
    return bytes.size() == kClosingLineWithEndSize && bytes.starts_with(kClosingLine) &&
           bytes.ends_with(kBulletinLineEnd);
}
