// The words of a program's command line, as glimlist and the refresh both take them.
#pragma once

#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "text/short_text.h"

// The words of a command-line text: split at every character of code 32 or below.
std::vector<ShortText> SplitCommandLine(std::string_view text);

// The command-line words, from the text or the ready-made list the system gives.
std::vector<ShortText> CommandWords(const os::CommandLine& line);
