// ANSI.SYS's cursor on an 80-column screen that scrolls: every move is written again as an
// absolute one within the screen, so the drawing cannot leave it.
#include "glimview/picture_screen.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr std::size_t kColumns = 80, kScreenRows = 25;
constexpr char kEsc = '\x1b';

// The screen's top row.
std::size_t Top(const PictureScreen& screen) { return screen.bottom + 1 - kScreenRows; }

// The cursor one row down; past the bottom the screen scrolls and the picture grows.
void LineFeed(PictureScreen& screen) {
    ++screen.row;
    screen.bottom = std::max(screen.bottom, screen.row);
}

// The cursor at the screen's row and column (1-based, as ANSI.SYS counts them), clamped.
std::string CursorAt(const PictureScreen& screen) {
    return "\x1b[" + std::to_string(screen.row + 1) + ";" + std::to_string(screen.column + 1) + "H";
}

// The numeric parameter number index of the sequence's parameters ("5;10"), 0 where it is
// missing or empty; a number too large to read is read as the largest.
std::size_t Parameter(std::string_view parameters, std::size_t index) {
    for (std::size_t i = 0; i < index; ++i) {
        const std::size_t semicolon = parameters.find(';');
        if (semicolon == std::string_view::npos) return 0;
        parameters.remove_prefix(semicolon + 1);
    }
    parameters = parameters.substr(0, parameters.find(';'));
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(parameters.data(), parameters.data() + parameters.size(), value);
    if (error == std::errc::result_out_of_range) return static_cast<std::size_t>(-1) / 2;
    return value;
}

// A count of a cursor move: missing or 0 moves one, as on ANSI.SYS.
std::size_t Count(std::string_view parameters) { return std::max<std::size_t>(1, Parameter(parameters, 0)); }

// The whole sequence ESC [ parameters final, carried out on the screen and added to its art.
void Apply(PictureScreen& screen, std::string_view sequence) {
    const std::string_view parameters = sequence.substr(2, sequence.size() - 3);
    const std::size_t top = Top(screen);
    switch (sequence.back()) {
        case 'A': screen.row -= std::min(Count(parameters), screen.row - top); break;
        case 'B': screen.row += std::min(Count(parameters), screen.bottom - screen.row); break;
        case 'C': screen.column += std::min(Count(parameters), kColumns - 1 - screen.column); break;
        case 'D': screen.column -= std::min(Count(parameters), screen.column); break;
        case 'H':
        case 'f':
            screen.row = top + std::clamp<std::size_t>(Parameter(parameters, 0), 1, kScreenRows) - 1;
            screen.column = std::clamp<std::size_t>(Parameter(parameters, 1), 1, kColumns) - 1;
            break;
        case 's':
            screen.savedRow = screen.row;
            screen.savedColumn = screen.column;
            return screen.art.append(sequence), void();
        case 'u':
            screen.row = std::max(screen.savedRow, top);
            screen.column = screen.savedColumn;
            break;
        case 'J':
            screen.art.append(sequence);
            if (parameters != "2") return;
            screen.row = top;  // ANSI.SYS clears the screen and puts the cursor home
            screen.column = 0;
            break;
        default: return screen.art.append(sequence), void();  // colour and erasing a line
    }
    screen.art += CursorAt(screen);
}

}  // namespace

bool AddToPicture(PictureScreen& screen, std::string_view ansiArt) {
    for (const char c : ansiArt) {
        if (!screen.sequence.empty()) {
            screen.sequence += c;
            if (screen.sequence.size() == 2 || (c >= '0' && c <= '9') || c == ';') continue;
            Apply(screen, screen.sequence);
            screen.sequence.clear();
        } else if (c == kEsc) {
            screen.sequence = c;
            continue;
        } else {
            screen.art += c;
            switch (c) {
                case '\r': screen.column = 0; break;
                case '\n': LineFeed(screen); break;
                case '\b': screen.column -= screen.column > 0 ? 1 : 0; break;
                case '\t': screen.column = std::min(kColumns - 1, (screen.column / 8 + 1) * 8); break;
                default:
                    if (++screen.column == kColumns) {
                        screen.column = 0;
                        LineFeed(screen);
                    }
            }
        }
        screen.rows = std::max(screen.rows, screen.row + 1);
        if (screen.rows > kPictureRows || screen.art.size() > kPictureArtBytes) return false;
    }
    return true;
}
