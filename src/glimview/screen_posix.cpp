// glimview's machine on POSIX systems: isatty and the C library's standard output.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "glimview/screen.h"

bool OutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool InputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

long ReadInput(std::FILE* file, char* buffer, std::size_t size) {
    ssize_t n = 0;
    do {
        // Reads the descriptor directly, past the stream's own buffer, so bytes already buffered
        // by stdio would be missed; a read that a signal interrupts is repeated.
        n = read(fileno(file), buffer, size);
    } while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

void UseRawStandardStreams() {}

bool WriteBytesToOutput(std::string_view bytes) {
    // The flush makes a failure show here, as fwrite may merely fill the buffer.
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
}

bool WriteToOutput(std::string_view utf8) { return WriteBytesToOutput(utf8); }
