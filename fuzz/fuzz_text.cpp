// The text helpers and the command-line splitter on any input, checked against what each
// promises: the digits of a count survive its grouping, no colour code survives stripping,
// a found pattern is where Search says, unscrambling undoes scrambling.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "text/command_words.h"
#include "text/short_text.h"
#include "text/text_helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    std::int32_t value;
    std::int16_t width, index, count;
    std::memcpy(&value, data, 4);
    std::memcpy(&width, data + 4, 2);
    std::memcpy(&index, data + 6, 2);
    count = static_cast<std::int16_t>(width ^ index);
    const std::string_view rest(reinterpret_cast<const char*>(data) + 8, size - 8);
    const ShortText text(rest);
    const ShortText pattern(rest.substr(0, rest.size() % 5));

    // The grouped count is the decimal text of the value, with commas, behind spaces.
    std::string counted(View(FormatCount(value, width)));
    if (width < 240) {
        std::string digits;
        for (char c : counted)
            if (c != ',' && c != ' ') digits += c;
        if (digits != std::to_string(value)) std::abort();
    }
    if (counted.size() > static_cast<std::size_t>(kShortTextCapacity)) std::abort();

    ShortText stripped = StripColourCodes(text);
    if (Search("@X", stripped) != 0 || VisibleLength(text) != Length(stripped)) std::abort();

    ShortText name = NameOfPath(text);
    if (Length(name) > Length(text)) std::abort();
    if (Search("\\", text) != 0 && Search("\\", name) != 0) std::abort();

    int at = Search(pattern, text);
    if (at > 0 &&
        !(Substring(text, static_cast<std::int16_t>(at), static_cast<std::int16_t>(Length(pattern))) == pattern))
        std::abort();
    ShortText part = Substring(text, index, count);
    if (Length(part) > Length(text)) std::abort();

    ShortText scrambled = ScrambledText(rest, data[0]);
    UnscrambleText(scrambled, data[0]);
    if (!(scrambled == text)) std::abort();

    for (const ShortText& word : SplitCommandLine(rest)) {
        if (Length(word) == 0) std::abort();
        for (char c : View(word))
            if (static_cast<unsigned char>(c) <= 32) std::abort();
    }
    if (Length(text + text) != std::min(2 * Length(text), kShortTextCapacity)) std::abort();
    return 0;
}
