// The console's lines, the run-time error report and the two ways a run ends.
#include "report/console.h"

#include <cstdio>

#include "platform/glimlist_seam.h"

// Forwards console text to the platform layer and ends runs, either in order through EndRun or
// with a report through RuntimeFailure, which the header's Check calls for a nonzero error number.
std::uint16_t ConsoleWrite(const ShortText& text) { return os::ConsoleWrite(View(text)); }

std::uint16_t ConsoleWriteLine(const ShortText& text) { return os::ConsoleWrite(View(text + ShortText("\r\n"))); }

void EndRun(std::uint8_t exitCode) {
    std::uint16_t error = os::ConsoleFlush();
    // A nonzero exit code outranks the flush error.
    if (exitCode == 0 && error != 0) exitCode = static_cast<std::uint8_t>(error);
    os::EndProcess(exitCode);
}

ShortText RuntimeErrorReport(std::uint16_t errorNumber, FailureSite where) {
    char report[64];
    // The remainder keeps three digits: error 2 at site 4, 16 prints 002 at 0004:0010.
    std::snprintf(report, sizeof report, "Runtime error %03u at %04X:%04X.\r\n",
                  static_cast<unsigned>(errorNumber % 1000), static_cast<unsigned>(where.area),
                  static_cast<unsigned>(where.operation));
    return ShortText(report);
}

void RuntimeFailure(std::uint16_t errorNumber, FailureSite where) {
    // Flushed first, so buffered text precedes the report.
    os::ConsoleFlush();
    os::ConsoleWriteDirect(View(RuntimeErrorReport(errorNumber, where)));
    os::EndProcess(static_cast<std::uint8_t>(errorNumber));
}
