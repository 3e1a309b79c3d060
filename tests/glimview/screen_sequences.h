// The tests' own reading of what a caller's screen sequence is, apart from glimview's filter:
// ESC [, digits and semicolons, then m A B C D H or f; J or K after nothing, 0, 1 or 2; s or
// u after nothing.
#pragma once

#include <string>
#include <string_view>

// The length of the caller's screen sequence at the start of text, or 0 when there is none.
inline std::size_t ScreenSequenceLength(std::string_view text) {
    if (text.size() < 3 || text[0] != '\x1b' || text[1] != '[') return 0;
    std::size_t end = 2;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == ';')) ++end;
    if (end == text.size()) return 0;
    const std::string_view parameters = text.substr(2, end - 2);
    const std::string_view final = text.substr(end, 1);
    const bool known = std::string_view("mABCDHf").find(final) != std::string_view::npos ||
                       (std::string_view("JK").find(final) != std::string_view::npos &&
                        (parameters.empty() || (parameters.size() == 1 && parameters[0] <= '2'))) ||
                       (std::string_view("su").find(final) != std::string_view::npos && parameters.empty());
    return known ? end + 1 : 0;
}

// The text with its caller's screen sequences taken out.
inline std::string WithoutScreenSequences(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = ScreenSequenceLength(text.substr(at));
        if (length == 0) out += text[at++];
        at += length;
    }
    return out;
}
