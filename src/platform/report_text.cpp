// The refresh's report on every system: its lines name files whose names come from the
// host's own files, which anyone who may write the host's folders can fill with a terminal's
// control sequences; the report shows them as text.
#include "platform/refresh_seam.h"

namespace os {
namespace {

bool IsC1(unsigned char byte) { return byte >= 0x80 && byte <= 0x9F; }
bool IsFollowing(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

// How many bytes the UTF-8 character at line[at] takes, 0 when none starts there (a lone
// byte of a code page, or a broken sequence).
std::size_t Utf8Length(std::string_view line, std::size_t at) {
    const auto lead = static_cast<unsigned char>(line[at]);
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || at + length > line.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if (!IsFollowing(static_cast<unsigned char>(line[at + i]))) return 0;
    }
    return length;
}

}  // namespace

std::string ReportText(std::string_view line) {
    std::string text;
    text.reserve(line.size());
    for (std::size_t i = 0; i < line.size();) {
        const auto byte = static_cast<unsigned char>(line[i]);
        const std::size_t length = Utf8Length(line, i);
        if (length > 0) {
            // A whole character: kept unless one of its bytes is one a terminal of 8-bit
            // characters acts on (U+0080 to U+009F themselves among them).
            std::string_view character = line.substr(i, length);
            bool acted = false;
            for (char c : character) acted = acted || IsC1(static_cast<unsigned char>(c));
            text += acted ? std::string_view("?") : character;
            i += length;
            continue;
        }
        text += byte < 0x20 || byte == 0x7F || IsC1(byte) ? '?' : line[i];
        ++i;
    }
    return text;
}

}  // namespace os
