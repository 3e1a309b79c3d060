// What glimlist alone asks of the machine, beside the shared seam of platform.h: the console
// it reports on and the end of the process.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace os {

// Passes bytes to the console: at once on a device, into the buffer otherwise.
std::uint16_t ConsoleWrite(std::string_view bytes);

// Writes out whatever the console holds in its buffer.
std::uint16_t ConsoleFlush();

// Writes bytes straight to standard output, bypassing the console buffer.
std::uint16_t ConsoleWriteDirect(std::string_view bytes);

// Ends the process with the exit code; does not flush anything.
[[noreturn]] void EndProcess(std::uint8_t code);

}  // namespace os
