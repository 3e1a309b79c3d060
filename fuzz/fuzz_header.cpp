// The header reader on any bytes, fed in pieces of any size: the lines it takes never
// depend on where the reads happened to end, and each obeys the line rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "bulletin/bulletin.h"

namespace {

std::vector<ShortText> Split(std::string_view bytes, std::size_t piece) {
    HeaderSplit split;
    std::vector<ShortText> lines;
    for (std::size_t at = 0; at < bytes.size(); at += piece) SplitHeaderBytes(split, bytes.substr(at, piece), lines);
    EndHeaderBytes(split, lines);
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 64;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::vector<ShortText> whole = Split(bytes, bytes.size() + 1);
    std::vector<ShortText> pieces = Split(bytes, piece);
    if (whole.size() != pieces.size()) std::abort();
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (!(whole[i] == pieces[i])) std::abort();
        // A line holds no CR (it ends one) and no Ctrl-Z (it ends the input).
        if (View(whole[i]).find_first_of("\r\x1A") != std::string_view::npos) std::abort();
    }
    // With neither CR nor Ctrl-Z there is one line: the first 255 bytes.
    if (!bytes.empty() && bytes.find_first_of("\r\x1A") == std::string_view::npos) {
        if (whole.size() != 1 || View(whole[0]) != bytes.substr(0, kShortTextCapacity)) std::abort();
    }
    return 0;
}
