// The console (standard output) and the two ways a run ends.
#pragma once

#include <cstdint>

#include "report/failure_sites.h"
#include "text/short_text.h"

// Writes the text to the console with no line end; yields the error number.
std::uint16_t ConsoleWrite(const ShortText& text);

// Writes the text and CR LF to the console; yields the error number.
std::uint16_t ConsoleWriteLine(const ShortText& text);

// Ends the run with the exit code after the console is written out; a console that cannot
// be written out turns a would-be exit code 0 into that write's error number.
[[noreturn]] void EndRun(std::uint8_t exitCode);

// Ends the run with "Runtime error NNN at XXXX:XXXX." and the error number as exit code.
[[noreturn]] void RuntimeFailure(std::uint16_t errorNumber, FailureSite where);

// Tests an operation's error number: a failure ends the run with the report for that site.
inline void Check(std::uint16_t errorNumber, FailureSite where) {
    if (errorNumber != 0) RuntimeFailure(errorNumber, where);
}

// The report line for an error number and site, CR LF included.
ShortText RuntimeErrorReport(std::uint16_t errorNumber, FailureSite where);
