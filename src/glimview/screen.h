// What glimview asks of the machine: whether its input and output are terminals, reads that
// hand over what has come, and standard streams that carry bytes as they are. One source per
// system.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// True when standard output is a terminal, where the caller's colours can be shown.
bool OutputIsTerminal();

// True when standard input is a terminal, where no bulletin is waiting to be read.
bool InputIsTerminal();

// Reads up to size bytes of the open file into buffer, as many as have come (from a pipe or
// a terminal, the line that has been written): how many, 0 at its end, -1 when the read
// failed (errno says why).
long ReadInput(std::FILE* file, char* buffer, std::size_t size);

// Makes standard input and output carry raw bytes, with no line-end translation.
void UseRawStandardStreams();

// Writes the bytes to standard output as they are, on a terminal too; false when the write fails.
bool WriteBytesToOutput(std::string_view bytes);

// Writes the UTF-8 text (with its ANSI colour sequences) to standard output so that a
// terminal shows it; false when the write fails.
bool WriteToOutput(std::string_view utf8);
