// What the console's buffer, written once for every system, asks of each system's console
// source: the write to standard output and the holding off of the user break. Nothing
// outside src/platform includes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace os {

// True when standard output is a device (a console or terminal): its text goes out at once.
bool ConsoleIsDevice();

// Writes all size bytes to standard output; a write that stores nothing gives 101.
std::uint16_t WriteStandardOutput(const char* data, std::size_t size);

// Holds the user break off while the buffer is written out, so that it never writes the
// same text twice; LetUserBreakIn lets it come again.
void HoldUserBreak();
void LetUserBreakIn();

// The text waiting in the console's buffer, for the user break to write out before the
// process ends. Safe to call in a signal handler.
std::string_view PendingConsoleText();

}  // namespace os
