// Code page 437 to UTF-8 by a table of the 128 characters above ASCII, with no help from
// the system's converters.
#include "glimview/cp437.h"

#include <array>
#include <cstdint>

namespace {

// The Unicode characters of the code page's bytes 0x80-0xFF, in order.
constexpr std::array<std::uint16_t, 128> kHighCharacters = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80-87 Çüéâäàåç
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88-8F êëèïîìÄÅ
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90-97 ÉæÆôöòûù
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98-9F ÿÖÜ¢£¥₧ƒ
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0-A7 áíóúñÑªº
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8-AF ¿⌐¬½¼¡«»
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0-B7 ░▒▓│┤╡╢╖
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8-BF ╕╣║╗╝╜╛┐
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0-C7 └┴┬├─┼╞╟
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8-CF ╚╔╩╦╠═╬╧
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0-D7 ╨╤╥╙╘╒╓╫
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8-DF ╪┘┌█▄▌▐▀
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0-E7 αßΓπΣσµτ
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8-EF ΦΘΩδ∞φε∩
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0-F7 ≡±≥≤⌠⌡÷≈
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8-FF °∙·√ⁿ²■
};

// The UTF-8 form of one high character, at most three bytes, with its length.
struct Utf8Character {
    std::array<char, 3> bytes{};
    std::size_t size = 0;
};

constexpr Utf8Character Utf8Of(std::uint16_t code) {
    Utf8Character c;
    if (code < 0x800) {
        c.bytes = {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F)), 0};
        c.size = 2;
    } else {
        c.bytes = {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                   static_cast<char>(0x80 | (code & 0x3F))};
        c.size = 3;
    }
    return c;
}

constexpr std::array<Utf8Character, 128> Utf8Table() {
    std::array<Utf8Character, 128> table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = Utf8Of(kHighCharacters[i]);
    return table;
}

constexpr std::array<Utf8Character, 128> kUtf8 = Utf8Table();

}  // namespace

void AppendCp437AsUtf8(std::string& utf8, std::string_view bytes) {
    std::size_t start = 0;  // the first byte not yet appended
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte < 0x80) continue;
        utf8.append(bytes.substr(start, at - start));
        const Utf8Character& c = kUtf8[byte - 0x80u];
        utf8.append(c.bytes.data(), c.size);
        start = at + 1;
    }
    utf8.append(bytes.substr(start));
}

std::string Cp437ToUtf8(std::string_view bytes) {
    std::string utf8;
    utf8.reserve(bytes.size());
    AppendCp437AsUtf8(utf8, bytes);
    return utf8;
}
