// glimlist-samplehost DIR: the test fixture program that writes the sample host into DIR, its
// header at DIR/HEADER.ANS (the shipped maker, glimlist-sample-host, is src/sample_host/main.cpp).
// Drive C of the host is DIR/c; run glimlist with SYSTEM=C:\BBS and GLIMLIST_DRIVE_C=DIR/c.
//
// glimlist-samplehost --append LOG STEM COUNT [PAUSE]: adds COUNT of today's uploads to the
// upload log LOG (a file on this machine), C:\FILES\NEW\<STEM>0001.ZIP and on, each in its
// own open, write and close, as the host adds them while callers upload, with PAUSE
// microseconds between two of them (default 0).
#include <charconv>
#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "host_fixture.h"

namespace {

long NumberArgument(const char* name, std::string_view text, long least) {
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < least) {
        throw std::runtime_error(std::string(name) + " is not a number of at least " + std::to_string(least) + ": " +
                                 std::string(text));
    }
    return value;
}

void AppendUploads(const std::filesystem::path& log, const std::string& stem, long count, long pause) {
    const std::string today = TodayForHost();
    for (long i = 1; i <= count; ++i) {
        if (i > 1 && pause > 0) std::this_thread::sleep_for(std::chrono::microseconds(pause));
        char number[24];
        std::snprintf(number, sizeof number, "%04ld", i);
        AppendFixtureFile(log, UploadLogBytes({{"C:\\FILES\\NEW\\" + stem + number + ".ZIP", today}}));
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool append = (argc == 5 || argc == 6) && std::string_view(argv[1]) == "--append";
    // An option is never taken for a folder: "--help" gives the usage, not a folder ./--help.
    if ((argc != 2 && !append) || (argc == 2 && argv[1][0] == '-')) {
        std::cerr << "usage: glimlist-samplehost DIR | glimlist-samplehost --append LOG STEM COUNT [PAUSE]\n";
        return 2;
    }
    try {
        if (append) {
            AppendUploads(argv[2], argv[3], NumberArgument("COUNT", argv[4], 1),
                          argc == 6 ? NumberArgument("PAUSE", argv[5], 0) : 0);
        } else {
            WriteSampleHost(argv[1]);
        }
    } catch (const std::exception& e) {
        std::cerr << "glimlist-samplehost: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
