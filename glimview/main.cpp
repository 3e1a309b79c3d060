// glimview: shows a Glimmerlog bulletin, or any text with the host's colour codes, as a
// caller's screen shows it: ANSI colour on a terminal, plain text, an HTML page, an ANSI art
// file or a PNG picture.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "options.h"
#include "picture.h"
#include "screen.h"
#include "view.h"

namespace {

// The whole of the named file, or of standard input for "" and "-"; false when unreadable.
bool ReadInput(const std::string& file, std::string& bytes) {
    std::ostringstream all;
    if (file.empty() || file == "-") {
        char buffer[65536];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
            all.write(buffer, static_cast<std::streamsize>(n));
        if (std::ferror(stdin)) return false;
    } else {
        std::ifstream in(file, std::ios::binary);
        if (!in) return false;
        all << in.rdbuf();
        if (in.bad()) return false;
    }
    bytes = all.str();
    return true;
}

// The page title for the input: the file's name without its directories.
std::string TitleOf(const std::string& file) {
    if (file.empty() || file == "-") return "standard input";
    return std::filesystem::path(file).filename().string();
}

}  // namespace

int main(int argc, char** argv) {
    ViewOptions options;
    std::string error;
    if (!ParseViewOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::cerr << "glimview: " << error << "\n" << ViewUsage();
        return 2;
    }
    if (options.help) {
        std::cout << ViewUsage();
        return 0;
    }
    ViewMode mode = ChosenMode(options, OutputIsTerminal());
    if (mode == ViewMode::Picture && !PicturesAvailable()) {
        std::cerr << "glimview: --png is not available in this build (it was built without libansilove)\n";
        return 2;
    }
    if (mode == ViewMode::Picture && OutputIsTerminal()) {
        std::cerr << "glimview: --png writes a PNG picture, which a terminal cannot show: send it to a file "
                     "or a pipe, as in glimview --png NEWFILES.BBS > newfiles.png\n";
        return 2;
    }
    UseRawStandardStreams();

    std::string bulletin;
    if (!ReadInput(options.file, bulletin)) {
        std::cerr << "glimview: cannot read " << (options.file.empty() ? "standard input" : options.file) << ": "
                  << std::strerror(errno) << "\n";
        return 1;
    }
    try {
        std::string shown = Render(bulletin, mode, TitleOf(options.file));
        // An ANSI art file and a picture are bytes for a file or a program, never text to convert.
        bool bytes = mode == ViewMode::AnsiArt || mode == ViewMode::Picture;
        if (!(bytes ? WriteBytesToOutput(shown) : WriteToOutput(shown))) {
            std::cerr << "glimview: cannot write the preview: " << std::strerror(errno) << "\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "glimview: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
