/*
 * Turns the words after the program name into a mode, a file and the help and version flags.
 * ParseViewOptions walks the words in order and stops at the first it refuses. A mode nobody named
 * stays unset until ChosenMode settles it by where the output goes. The usage text and the refusal
 * of two modes share one list of choices, so they agree on --png.
 */
#include "glimview/options.h"

#include "glimview/picture.h"

namespace {

// The modes a sysop can choose, as the usage line shows them: --png only where this build
// draws pictures.
std::string ModeChoices() {
    return PicturesAvailable() ? "--ansi | --plain | --html | --ans | --png" : "--ansi | --plain | --html | --ans";
}

}  // namespace

bool ParseViewOptions(const std::vector<std::string>& words, ViewOptions& options, std::string& error) {
    // Nothing from an earlier call survives; after a refusal, options holds what the words before
    // it set.
    options = ViewOptions{};
    // Kept apart from options.file, because an empty word counts as the file yet leaves that
    // string empty.
    bool haveFile = false;
    // Once -- sets this, later words are file names: "-- --ansi" names the file --ansi.
    bool onlyFiles = false;
    for (const std::string& word : words) {
        std::optional<ViewMode> mode;
        if (!onlyFiles && word == "--ansi")
            mode = ViewMode::Ansi;
        else if (!onlyFiles && word == "--plain")
            mode = ViewMode::Plain;
        else if (!onlyFiles && word == "--html")
            mode = ViewMode::Html;
        else if (!onlyFiles && word == "--ans")
            mode = ViewMode::AnsiArt;
        else if (!onlyFiles && word == "--png")
            mode = ViewMode::Picture;
        else if (!onlyFiles && (word == "-h" || word == "--help"))
            options.help = true;
        else if (!onlyFiles && word == "--version")
            options.version = true;
        else if (!onlyFiles && word == "--")
            onlyFiles = true;
        else if (!onlyFiles && word.size() > 1 && word[0] == '-') {
            // A lone "-" is too short to land here and becomes the file.
            error = "unknown option " + word;
            return false;
        } else if (haveFile) {
            error = "only one file can be shown";
            return false;
        } else {
            options.file = word;
            haveFile = true;
        }
        if (mode) {
            // Repeating a mode is accepted; "--ansi --html" is refused at --html.
            if (options.mode && *options.mode != *mode) {
                error = "choose one of " + ModeChoices();
                return false;
            }
            options.mode = mode;
        }
    }
    return true;
}

ViewMode ChosenMode(const ViewOptions& options, bool outputIsTerminal) {
    if (options.mode) return *options.mode;
    return outputIsTerminal ? ViewMode::Ansi : ViewMode::Plain;
}

std::string ViewUsage() {
    return "usage: glimview [" + ModeChoices() + "] [FILE]\n" +
           "Shows a bulletin with the host's @X colour codes as a caller's screen shows it.\n"
           "  --ansi   ANSI colour (the default when standard output is a terminal)\n"
           "  --plain  the text with the colour codes removed (the default otherwise)\n"
           "  --html   a standalone HTML page\n"
           "  --ans    an ANSI art file for BBS software: code page 437, ANSI.SYS colours\n" +
           (PicturesAvailable() ? "  --png    a PNG picture of the caller's 80-column screen, to a file or a pipe\n"
                                : "") +
           (PicturesAvailable() ? "  --ans and --png are never written to a terminal.\n"
                                : "  --ans is never written to a terminal.\n") +
           "FILE is read as code page 437; without FILE, or with -, standard input is read.\n"
           "--help shows this text, --version the version.\n";
}
