// What glimview asks of the machine: whether its input and output are terminals, and
// standard streams that carry bytes as they are. One source per system.
#pragma once

#include <string>
#include <string_view>

// True when standard output is a terminal, where the caller's colours can be shown.
bool OutputIsTerminal();

// True when standard input is a terminal, where no bulletin is waiting to be read.
bool InputIsTerminal();

// Makes standard input and output carry raw bytes, with no line-end translation.
void UseRawStandardStreams();

// Writes the bytes to standard output as they are, on a terminal too; false when the write fails.
bool WriteBytesToOutput(std::string_view bytes);

// Writes the UTF-8 text (with its ANSI colour sequences) to standard output so that a
// terminal shows it; false when the write fails.
bool WriteToOutput(std::string_view utf8);
