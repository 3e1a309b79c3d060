// glimview's command line: glimview [--ansi | --plain | --html | --ans | --png] [FILE], --help, --version.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "glimview/render.h"

// What the sysop asked for on the command line.
struct ViewOptions {
    std::optional<ViewMode> mode;  // none given: ANSI on a terminal, plain otherwise
    std::string file;              // "" or "-": standard input
    bool help = false;
    bool version = false;
};

// The options in the words after the program name; false with a message in error when the
// words are not a glimview command line.
bool ParseViewOptions(const std::vector<std::string>& words, ViewOptions& options, std::string& error);

// The mode to write in: the one asked for, else ANSI colour on a terminal and plain text elsewhere.
ViewMode ChosenMode(const ViewOptions& options, bool outputIsTerminal);

// The usage text, with its line end; --png is in it only where this build draws pictures.
std::string ViewUsage();
