// Pictures drawn by Debian's libansilove from the ANSI art that glimview writes itself, so a
// picture shows exactly what --ans encodes. The library, and the image codecs that come with
// it, is loaded only when a picture is asked for, by the versioned name the build found it
// under: every other output starts without them.
#include <ansilove.h>
#include <dlfcn.h>
#include <sys/mman.h>

#include <cstdint>
#include <optional>
#include <stdexcept>

#include "glimview/picture.h"

namespace {

// libansilove's calls that a picture needs, found in the loaded library.
struct Ansilove {
    decltype(&ansilove_init) init = nullptr;
    decltype(&ansilove_ansi) ansi = nullptr;
    decltype(&ansilove_error) error = nullptr;
    decltype(&ansilove_clean) clean = nullptr;
};

// One call of the loaded library, by name; false when it lacks it.
template <typename Call>
bool Find(void* library, const char* name, Call& call) {
    void* found = dlsym(library, name);
    call = reinterpret_cast<Call>(found);
    return found != nullptr;
}

// The library's calls, loaded now (again, if an earlier call loaded it: the system counts);
// nothing, and why in problem, when it cannot be loaded. It stays loaded to the end.
std::optional<Ansilove> LoadAnsilove(std::string& problem) {
    const std::string name = GLIMVIEW_ANSILOVE_SONAME;
    void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    const char* why = library == nullptr ? dlerror() : nullptr;
    Ansilove calls;
    if (library != nullptr && Find(library, "ansilove_init", calls.init) &&
        Find(library, "ansilove_ansi", calls.ansi) && Find(library, "ansilove_error", calls.error) &&
        Find(library, "ansilove_clean", calls.clean)) {
        return calls;
    }
    if (library != nullptr) why = "it lacks a call glimview needs";
    problem = "--png needs libansilove (" + name + "), which cannot be loaded: " + (why != nullptr ? why : "") +
              " (on Debian it is the package libansilove1)";
    return std::nullopt;
}

}  // namespace

bool PicturesAvailable() { return true; }

std::string PictureLibraryProblem() {
    std::string problem;
    LoadAnsilove(problem);
    return problem;
}

std::string PictureOfAnsiArt(std::string_view ansiArt) {
    if (ansiArt.empty()) throw std::runtime_error("the bulletin is empty: there is nothing to draw");
    std::string problem;
    std::optional<Ansilove> ansilove = LoadAnsilove(problem);
    if (!ansilove) throw std::runtime_error(problem);
    ansilove_ctx context;
    ansilove_options options;
    if (ansilove->init(&context, &options) != 0) throw std::runtime_error("libansilove cannot start");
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
    if (ansilove->ansi(&context, &options) == 0 && context.png.buffer != nullptr && context.png.length > 0) {
        png.assign(reinterpret_cast<const char*>(context.png.buffer), static_cast<std::size_t>(context.png.length));
    } else {
        const char* message = ansilove->error(&context);
        why = message != nullptr ? message : "no picture came out";
    }
    // MAP_FAILED tells ansilove_clean that there is no mapping of its own to undo.
    context.buffer = static_cast<std::uint8_t*>(MAP_FAILED);
    ansilove->clean(&context);
    if (png.empty()) throw std::runtime_error("libansilove cannot draw the bulletin: " + why);
    return png;
}
