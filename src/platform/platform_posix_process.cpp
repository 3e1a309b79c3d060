// The process on POSIX systems: its command line, its environment, today's date and its end.
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "platform/environment_entry.h"
#include "platform/glimlist_seam.h"

extern char** environ;

// A 32-bit build without 64-bit time ends its dates in 2038; the build sets _TIME_BITS=64.
static_assert(sizeof(time_t) >= 8, "time_t must be 64 bits: build with -D_TIME_BITS=64");

namespace os {

CommandLine CommandLineOf(int argc, char** argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) line.words.emplace_back(argv[i]);
    return line;
}

void EndProcess(std::uint8_t code) { _exit(code); }

std::string EnvironmentValue(std::string_view name) {
    for (char** entry = environ; entry && *entry; ++entry) {
        if (auto value = EntryValue(*entry, name)) return std::string(*value);
    }
    return {};
}

LocalDate Today() {
    time_t now = time(nullptr);
    struct tm local;
    std::memset(&local, 0, sizeof local);
    localtime_r(&now, &local);
    return LocalDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace os
