// Pictures drawn by Debian's libansilove from the ANSI art that glimview writes itself, so a
// picture shows exactly what --ans encodes.
#include <ansilove.h>
#include <sys/mman.h>

#include <cstdint>
#include <stdexcept>

#include "picture.h"

bool PicturesAvailable() { return true; }

std::string PictureOfAnsiArt(std::string_view ansiArt) {
    if (ansiArt.empty()) throw std::runtime_error("the bulletin is empty: there is nothing to draw");
    ansilove_ctx context;
    ansilove_options options;
    if (ansilove_init(&context, &options) != 0) throw std::runtime_error("libansilove cannot start");
    options.columns = 80;
    options.font = ANSILOVE_FONT_CP437;
    options.bits = 8;
    options.icecolors = true;  // a background of 8-F is bright, as the host's codes mean it

    // libansilove reads the bytes in place of a file it would have mapped itself. Its reader
    // of escape sequences looks a few bytes ahead of one that the text cuts off at its end:
    // zeros after the end keep that look inside the buffer.
    std::string bytes(ansiArt);
    bytes.append(16, '\0');
    context.buffer = reinterpret_cast<std::uint8_t*>(bytes.data());
    context.length = ansiArt.size();

    std::string png;
    std::string why;
    if (ansilove_ansi(&context, &options) == 0 && context.png.buffer != nullptr && context.png.length > 0) {
        png.assign(reinterpret_cast<const char*>(context.png.buffer), static_cast<std::size_t>(context.png.length));
    } else {
        const char* message = ansilove_error(&context);
        why = message != nullptr ? message : "no picture came out";
    }
    // MAP_FAILED tells ansilove_clean that there is no mapping of its own to undo.
    context.buffer = static_cast<std::uint8_t*>(MAP_FAILED);
    ansilove_clean(&context);
    if (png.empty()) throw std::runtime_error("libansilove cannot draw the bulletin: " + why);
    return png;
}
