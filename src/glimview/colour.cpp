// Colour codes found in a line, and the terminal sequences that stand for an attribute.
#include "glimview/colour.h"

#include <array>

namespace {

// The value of a hexadecimal digit of either case, or -1.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// How many bytes at the end of text may be the start of a colour code: "@", "@X" or "@X"
// and a digit.
std::size_t ColourCodeStartAtEnd(std::string_view text) {
    for (std::size_t n = 3; n > 0; --n) {
        if (text.size() < n) continue;
        const std::string_view end = text.substr(text.size() - n);
        if (end[0] == '@' && (n < 2 || end[1] == 'X') && (n < 3 || HexValue(end[2]) >= 0)) return n;
    }
    return 0;
}

// The next run of runs, used of which are taken; its text is emptied, its buffer kept.
ColourRun& NextRun(std::vector<ColourRun>& runs, std::size_t& used, std::uint8_t attribute, bool coded) {
    if (used == runs.size()) runs.emplace_back();
    ColourRun& run = runs[used++];
    run.attribute = attribute;
    run.coded = coded;
    run.text.clear();
    return run;
}

// The PC colour numbers (blue 1, green 2, cyan 3, red 4, ...) as ANSI colour numbers.
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

// The SGR sequence of an attribute, as AnsiAttribute gives it.
std::string AnsiSequenceOf(std::uint8_t attribute) {
    const int foreground = attribute & 0x07;
    const int background = (attribute >> 4) & 0x07;
    std::string sgr = "\x1b[0;";
    sgr += std::to_string(((attribute & 0x08) ? 90 : 30) + kAnsiColour[static_cast<std::size_t>(foreground)]);
    sgr += ";";
    sgr += std::to_string(40 + kAnsiColour[static_cast<std::size_t>(background)]);
    if (attribute & 0x80) sgr += ";5";
    return sgr + "m";
}

// The ANSI.SYS sequence of an attribute, as AnsiSysAttribute gives it.
std::string AnsiSysSequenceOf(std::uint8_t attribute) {
    std::string sgr = "\x1b[0";
    if (attribute & 0x08) sgr += ";1";
    if (attribute & 0x80) sgr += ";5";
    // Appended piece by piece: GCC 12 at -O3 sees a false overlap in ";" + std::to_string(...).
    sgr += ";";
    sgr += std::to_string(30 + kAnsiColour[attribute & 0x07u]);
    sgr += ";";
    sgr += std::to_string(40 + kAnsiColour[(attribute >> 4) & 0x07u]);
    return sgr + "m";
}

}  // namespace

std::optional<std::uint8_t> ColourCodeAt(std::string_view text, std::size_t at) {
    if (text.size() - at < 4 || text[at] != '@' || text[at + 1] != 'X') return std::nullopt;
    const int background = HexValue(text[at + 2]);
    const int foreground = HexValue(text[at + 3]);
    if (background < 0 || foreground < 0) return std::nullopt;
    return static_cast<std::uint8_t>(background * 16 + foreground);
}

std::size_t ColourRunsOf(LineColours& colours, std::string_view piece, bool lineEnds, std::vector<ColourRun>& runs) {
    std::string joined;
    if (!colours.carry.empty()) {
        joined = colours.carry;
        joined.append(piece);
        piece = joined;
    }
    const std::size_t held = lineEnds ? 0 : ColourCodeStartAtEnd(piece);
    std::string carry(piece.substr(piece.size() - held));
    piece.remove_suffix(held);

    std::size_t used = 0;  // the runs of the last piece are kept for their buffers
    ColourRun* run = &NextRun(runs, used, colours.attribute, false);
    std::size_t textStart = 0;
    for (std::size_t at = piece.find('@'); at != std::string_view::npos; at = piece.find('@', at)) {
        const std::optional<std::uint8_t> code = ColourCodeAt(piece, at);
        if (!code) {
            ++at;
            continue;
        }
        FilterBytes(colours.filter, piece.substr(textStart, at - textStart), run->text);
        EndOpenSequence(colours.filter);  // the caller's terminal reads the code's sequence
        colours.attribute = *code;
        run = &NextRun(runs, used, *code, true);
        at += 4;
        textStart = at;
    }
    FilterBytes(colours.filter, piece.substr(textStart), run->text);
    if (lineEnds) EndOpenSequence(colours.filter);
    colours.carry = std::move(carry);
    return used;
}

std::string_view AnsiAttribute(std::uint8_t attribute) {
    static const std::array<std::string, 256> kSequences = [] {
        std::array<std::string, 256> sequences;
        for (std::size_t a = 0; a < sequences.size(); ++a) sequences[a] = AnsiSequenceOf(static_cast<std::uint8_t>(a));
        return sequences;
    }();
    return kSequences[attribute];
}

std::string_view AnsiSysAttribute(std::uint8_t attribute) {
    static const std::array<std::string, 256> kSequences = [] {
        std::array<std::string, 256> sequences;
        for (std::size_t a = 0; a < sequences.size(); ++a)
            sequences[a] = AnsiSysSequenceOf(static_cast<std::uint8_t>(a));
        return sequences;
    }();
    return kSequences[attribute];
}
