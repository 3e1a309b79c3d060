// The refresh's report on every system: its lines name files whose names come from the
// host's own files, which anyone who may write the host's folders can fill with a terminal's
// control sequences; the report shows them as text.
#include "platform/refresh_seam.h"

namespace os {

std::string ReportText(std::string_view line) {
    std::string text;
    text.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        const bool c1 = byte == 0xC2 && i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(line[i + 1]) <= 0x9F;
        if (byte < 0x20 || byte == 0x7F || c1) {
            text += '?';
            if (c1) ++i;
        } else {
            text += line[i];
        }
    }
    return text;
}

}  // namespace os
