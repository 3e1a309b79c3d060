// glimview's machine on POSIX systems: isatty and the C library's iconv.
#include <iconv.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "screen.h"

bool OutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

void UseRawStandardStreams() {}

bool WriteBytesToOutput(std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
}

bool WriteToOutput(std::string_view utf8) { return WriteBytesToOutput(utf8); }

std::string Cp437ToUtf8(std::string_view bytes) {
    static iconv_t converter = iconv_open("UTF-8", "CP437");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error("iconv cannot convert code page 437 to UTF-8");
    }
    std::string out(bytes.size() * 3, '\0');  // no code page 437 character takes more than 3 bytes
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* at = out.data();
    std::size_t outLeft = out.size();
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &in, &inLeft, &at, &outLeft) == static_cast<std::size_t>(-1)) {
        throw std::runtime_error("iconv failed on code page 437 text");
    }
    out.resize(out.size() - outLeft);
    return out;
}
