// glimview's machine on Windows: the console tests and a console write in UTF-16 with its
// colour sequences turned on.
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "glimview/screen.h"

namespace {

std::wstring WideOf(std::string_view bytes, UINT codePage) {
    if (bytes.empty()) return {};
    int size = static_cast<int>(bytes.size());
    int n = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
    if (n <= 0) throw std::runtime_error("Windows cannot convert the text");
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), size, wide.data(), n);
    return wide;
}

}  // namespace

bool OutputIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

bool InputIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

long ReadInput(std::FILE* file, char* buffer, std::size_t size) {
    const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
    return _read(_fileno(file), buffer, chunk);
}

void UseRawStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

bool WriteBytesToOutput(std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
}

bool WriteToOutput(std::string_view utf8) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(out, &mode)) return WriteBytesToOutput(utf8);
    // A console: UTF-16 needs no change of its code page, and the colour sequences are
    // turned on for this write only.
    std::wstring wide = WideOf(utf8, CP_UTF8);
    SetConsoleMode(out, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    bool written = true;
    for (std::size_t at = 0; at < wide.size() && written;) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - at, 8192));
        DWORD done = 0;
        written = WriteConsoleW(out, wide.data() + at, chunk, &done, nullptr) != 0 && done > 0;
        at += done;
    }
    SetConsoleMode(out, mode);
    return written;
}
