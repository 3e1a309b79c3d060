// glimview's previews of any file, checked against what reaches a screen: the terminal's
// colour preview and the ANSI art file hold nothing but text, CR, LF, tab, backspace and
// whole sequences of a caller's screen (the ANSI art a closing 0x01 line too), the colour
// preview no C1 control in its UTF-8, and the plain text and the HTML page no sequence at all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "glimview/render.h"
#include "render_whole.h"
#include "screen_sequences.h"

namespace {

// Aborts unless every ESC in the text begins a caller's screen sequence (or, with none
// allowed, there is no ESC) and no other control byte than CR, LF, tab and backspace is there.
void CheckScreen(std::string_view text, bool sequencesAllowed) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c == 0x1b) {
            const std::size_t length = ScreenSequenceLength(text.substr(at));
            if (!sequencesAllowed || length == 0) std::abort();
            at += length - 1;
        } else if ((c < 0x20 && c != '\r' && c != '\n' && c != '\t' && c != '\b') || c == 0x7f) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);

    const std::string ansi = RenderAnsi(file);
    CheckScreen(ansi, true);
    for (std::size_t at = 0; at + 1 < ansi.size(); ++at) {  // U+0080-U+009F are C2 80-C2 9F
        const auto lead = static_cast<unsigned char>(ansi[at]), next = static_cast<unsigned char>(ansi[at + 1]);
        if (lead == 0xC2 && next < 0xA0) std::abort();
    }
    CheckScreen(RenderPlain(file), false);
    // The page goes through the same filter: no ESC, and none of the controls it leaves out.
    if (RenderHtml(file, "t").find_first_of("\x1b\x07\x7f") != std::string::npos) std::abort();

    // The ANSI art with its closing lines (0x01 alone on a line) taken out.
    const std::string whole = RenderAnsiArt(file);
    std::string art;
    for (std::string_view rest = whole; !rest.empty();) {
        const std::size_t lf = rest.find('\n');
        const std::string_view line = rest.substr(0, lf == std::string_view::npos ? rest.size() : lf + 1);
        rest.remove_prefix(line.size());
        if (line != "\x01\r\n" && line != "\x01\n" && line != "\x01") art += line;
    }
    CheckScreen(art, true);
    return 0;
}
