// glimview's machine on POSIX systems: isatty and the C library's standard output.
#include <unistd.h>

#include <cstdio>

#include "screen.h"

bool OutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool InputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

void UseRawStandardStreams() {}

bool WriteBytesToOutput(std::string_view bytes) {
    // fwrite may only fill the buffer, so a full disk can first show at fflush.
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
}

bool WriteToOutput(std::string_view utf8) { return WriteBytesToOutput(utf8); }
