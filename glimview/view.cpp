#include "view.h"

#include <array>

#include "picture.h"
#include "screen.h"

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr std::string_view kClosingLine = "\x01";

constexpr unsigned char kEsc = 0x1B, kBel = 0x07, kCan = 0x18, kSub = kCtrlZ, kDel = 0x7F;

// True for a control byte, which a terminal acts on rather than shows: C0 and DEL.
bool IsControl(unsigned char c) { return c < 0x20 || c == kDel; }

// True for the control bytes that go through as they are: CR, LF, tab and backspace.
bool IsPassingControl(unsigned char c) { return c == '\r' || c == '\n' || c == '\t' || c == '\b'; }

// True when the whole CSI sequence (ESC [ ... final) is one that a caller's ANSI.SYS screen
// knows: numeric parameters and a final of colour, cursor move, erase or save and restore.
bool IsCallerScreenSequence(std::string_view sequence) {
    const std::string_view parameters = sequence.substr(2, sequence.size() - 3);
    if (parameters.find_first_not_of("0123456789;") != std::string_view::npos) return false;
    switch (sequence.back()) {
        case 'm':
        case 'A':
        case 'B':
        case 'C':
        case 'D':
        case 'H':
        case 'f': return true;
        // Erasing to the end, from the start or all of the line or screen; not 3, the scrollback.
        case 'J':
        case 'K': return parameters.empty() || parameters == "0" || parameters == "1" || parameters == "2";
        case 's':
        case 'u': return parameters.empty();
        default: return false;
    }
}

// The next line of text, its line end (LF or CR LF) included, taken off the front of text.
std::string_view TakeLine(std::string_view& text) {
    const std::size_t lf = text.find('\n');
    const std::string_view line = text.substr(0, lf == std::string_view::npos ? text.size() : lf + 1);
    text.remove_prefix(line.size());
    return line;
}

// The line without its line end.
std::string_view WithoutLineEnd(std::string_view line) {
    if (line.empty() || line.back() != '\n') return line;
    line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// The value of a hexadecimal digit of either case, or -1.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// True when text holds a colour code with two hexadecimal digits at position at; the
// attribute it sets goes to attribute.
bool ColourCodeAt(std::string_view text, std::size_t at, std::uint8_t& attribute) {
    if (text.size() - at < 4 || text[at] != '@' || text[at + 1] != 'X') return false;
    int background = HexValue(text[at + 2]);
    int foreground = HexValue(text[at + 3]);
    if (background < 0 || foreground < 0) return false;
    attribute = static_cast<std::uint8_t>(background * 16 + foreground);
    return true;
}

// Adds text shown in attribute, joining the last run when it has the same attribute.
void AddText(std::vector<ColourRun>& runs, std::uint8_t attribute, std::string_view text) {
    if (text.empty()) return;
    if (runs.empty() || runs.back().attribute != attribute) runs.push_back(ColourRun{attribute, {}});
    runs.back().text.append(text);
}

// Adds a line end; it carries no colour of its own, so it joins whatever run came last.
void AddLineEnd(std::vector<ColourRun>& runs, std::uint8_t attribute) {
    if (runs.empty()) runs.push_back(ColourRun{attribute, {}});
    runs.back().text.push_back('\n');
}

// The PC colour numbers (blue 1, green 2, cyan 3, red 4, ...) as ANSI colour numbers.
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

// The sixteen colours of the PC's text screen, for the HTML page.
constexpr std::array<std::string_view, 16> kPcPalette = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// The UTF-8 text with &, <, > and " escaped and the control characters a page cannot show
// left out (tabs and line ends stay).
std::string HtmlText(std::string_view utf8) {
    std::string out;
    for (char c : utf8) {
        const auto code = static_cast<unsigned char>(c);
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\t':
            case '\n': out += c; break;
            default:
                if (code < 0x20 || code == 0x7F) break;
                out += c;
        }
    }
    return out;
}

// The class list of a span in attribute: foreground, background, and blink when it is set.
std::string HtmlClasses(std::uint8_t attribute) {
    std::string classes = "f";
    classes += kHexDigits[attribute & 0x0F];
    classes += " b";
    classes += kHexDigits[(attribute >> 4) & 0x07];
    if (attribute & 0x80) classes += " k";
    return classes;
}

// The page's style sheet: the PC palette as classes f0-fF and b0-b7, k for blink.
std::string HtmlStyle() {
    std::string style =
        "body{margin:0;background:#000000}\n"
        "pre{margin:0;padding:1em;background:#000000;color:#aaaaaa;line-height:1.15;"
        "font-family:\"Perfect DOS VGA 437\",\"Lucida Console\",\"DejaVu Sans Mono\",monospace}\n";
    for (std::size_t i = 0; i < kPcPalette.size(); ++i) {
        style += std::string(".f") + kHexDigits[i] + "{color:" + std::string(kPcPalette[i]) + "}\n";
    }
    for (std::size_t i = 0; i < 8; ++i) {
        style += std::string(".b") + kHexDigits[i] + "{background:" + std::string(kPcPalette[i]) + "}\n";
    }
    style += ".k{animation:k 1s step-end infinite}\n@keyframes k{50%{color:transparent}}\n";
    return style;
}

}  // namespace

std::vector<ColourRun> ColourRuns(std::string_view bulletin) {
    std::vector<ColourRun> runs;
    std::uint8_t attribute = kDefaultAttribute;
    bulletin = bulletin.substr(0, bulletin.find(kCtrlZ));
    while (!bulletin.empty()) {
        const std::string_view whole = TakeLine(bulletin);
        const bool ended = whole.back() == '\n';
        const std::string_view line = WithoutLineEnd(whole);
        if (line == kClosingLine) continue;

        std::size_t textStart = 0;
        for (std::size_t at = 0; at < line.size();) {
            std::uint8_t code = 0;
            if (ColourCodeAt(line, at, code)) {
                AddText(runs, attribute, line.substr(textStart, at - textStart));
                attribute = code;
                at += 4;
                textStart = at;
            } else {
                ++at;
            }
        }
        AddText(runs, attribute, line.substr(textStart));
        if (ended) AddLineEnd(runs, attribute);
    }
    return runs;
}

std::string AnsiAttribute(std::uint8_t attribute) {
    int foreground = attribute & 0x07;
    int background = (attribute >> 4) & 0x07;
    std::string sgr = "\x1b[0;";
    sgr += std::to_string(((attribute & 0x08) ? 90 : 30) + kAnsiColour[static_cast<std::size_t>(foreground)]);
    sgr += ";";
    sgr += std::to_string(40 + kAnsiColour[static_cast<std::size_t>(background)]);
    if (attribute & 0x80) sgr += ";5";
    return sgr + "m";
}

std::string AnsiSysAttribute(std::uint8_t attribute) {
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

std::string ScreenText(std::string_view text, Sequences kept) {
    // Where the reader is: in the text; after an ESC; in the intermediates of an ESC
    // sequence; in a CSI (ESC [) or in a quoted ANSI.SYS string inside one; in a control
    // string (OSC, DCS, SOS, PM, APC and the window name of screen and tmux, ESC k).
    enum class State { Text, Escape, Intermediates, Csi, CsiQuote, ControlString };
    State state = State::Text;
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;  // the ESC of the sequence being read
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        switch (state) {
            case State::Text:
                if (c == kEsc) {
                    start = at;
                    state = State::Escape;
                } else if (!IsControl(c) || IsPassingControl(c)) {
                    out += text[at];
                }
                break;
            case State::Escape:
                if (c == '[') {
                    state = State::Csi;
                } else if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_' || c == 'k') {
                    state = State::ControlString;
                } else if (c >= 0x20 && c <= 0x2F) {
                    state = State::Intermediates;
                } else {
                    state = State::Text;
                    if (c < 0x30 || c > 0x7E) continue;  // the ESC alone goes; the byte is read anew
                }
                break;
            case State::Intermediates:
                if (c >= 0x20 && c <= 0x2F) break;
                state = State::Text;
                if (c < 0x30 || c > 0x7E) continue;  // cut short: the byte is read anew
                break;
            case State::Csi:
                if (c == '"') {
                    state = State::CsiQuote;
                } else if (c >= 0x40 && c <= 0x7E) {
                    const std::string_view sequence = text.substr(start, at + 1 - start);
                    if (kept == Sequences::CallerScreen && IsCallerScreenSequence(sequence)) out.append(sequence);
                    state = State::Text;
                } else if (c < 0x20 || c > 0x3F) {
                    state = State::Text;  // cut short (an ESC, a control, a byte of 0x80 or more):
                    continue;             // the byte is read anew
                }
                break;
            case State::CsiQuote:
            case State::ControlString:
                // A quote ends a quoted string, BEL a control string; an ESC ends either, as the
                // start of a terminator ESC \ or of another sequence, and CAN and SUB cancel
                // either: each of those three is read anew.
                if (state == State::CsiQuote && c == '"') {
                    state = State::Csi;
                } else if (state == State::ControlString && c == kBel) {
                    state = State::Text;
                } else if (c == kEsc || c == kCan || c == kSub) {
                    state = State::Text;
                    continue;
                }
                break;
        }
        ++at;
    }
    return out;  // a sequence cut off at the end goes with it
}

std::string RenderAnsiArt(std::string_view bulletin) {
    std::string_view text = bulletin.substr(0, bulletin.find(kCtrlZ));
    std::string out;
    std::string art;  // the ANSI art since the last closing line, before ScreenText
    out.reserve(bulletin.size() + bulletin.size() / 2);
    while (!text.empty()) {
        const std::string_view line = TakeLine(text);
        if (WithoutLineEnd(line) == kClosingLine) {
            // The line end before it stays, so that a sequence cut off there leaves the
            // closing line on a line of its own.
            const std::string_view before = WithoutLineEnd(art);
            out += ScreenText(before, Sequences::CallerScreen);
            out.append(std::string_view(art).substr(before.size()));
            art.clear();
            out.append(line);
            continue;
        }
        for (std::size_t at = 0; at < line.size();) {
            std::uint8_t code = 0;
            if (ColourCodeAt(line, at, code)) {
                art += AnsiSysAttribute(code);
                at += 4;
            } else {
                art += line[at++];
            }
        }
    }
    return out + ScreenText(art, Sequences::CallerScreen);
}

std::string RenderAnsi(std::string_view bulletin) {
    static const std::string kReset = "\x1b[0m";
    // The screen in code page 437, colour sequences and all, filtered as one stream, as the
    // caller's terminal reads what the host sends.
    std::string screen;
    bool coloured = false;   // an attribute is set on the terminal
    std::uint8_t shown = 0;  // and this is it
    for (const ColourRun& run : ColourRuns(bulletin)) {
        std::string_view text = run.text;
        while (!text.empty()) {
            std::size_t lf = text.find('\n');
            std::string_view piece = text.substr(0, lf);
            if (!piece.empty()) {
                if (!coloured || shown != run.attribute) screen += AnsiAttribute(run.attribute);
                coloured = true;
                shown = run.attribute;
                screen += piece;
            }
            if (lf == std::string_view::npos) break;
            // Each line ends in the terminal's own colours, so a scroll paints nothing.
            if (coloured) screen += kReset;
            coloured = false;
            screen += '\n';
            text.remove_prefix(lf + 1);
        }
    }
    if (coloured) screen += kReset;
    return Cp437ToUtf8(ScreenText(screen, Sequences::CallerScreen));
}

std::string RenderPlain(std::string_view bulletin) {
    std::string text;
    for (const ColourRun& run : ColourRuns(bulletin)) text += run.text;
    return Cp437ToUtf8(ScreenText(text, Sequences::None));
}

std::string RenderHtml(std::string_view bulletin, std::string_view title) {
    std::string page = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + HtmlText(title) +
                       "</title>\n<style>\n" + HtmlStyle() + "</style>\n</head>\n<body>\n<pre>";
    for (const ColourRun& run : ColourRuns(bulletin)) {
        std::string text = HtmlText(Cp437ToUtf8(run.text));
        if (run.text.find_first_not_of('\n') == std::string::npos) {
            page += text;  // line ends alone need no colour
        } else {
            page += "<span class=\"" + HtmlClasses(run.attribute) + "\">" + text + "</span>";
        }
    }
    return page + "</pre>\n</body>\n</html>\n";
}

std::string Render(std::string_view bulletin, ViewMode mode, std::string_view title) {
    switch (mode) {
        case ViewMode::Ansi: return RenderAnsi(bulletin);
        case ViewMode::Plain: return RenderPlain(bulletin);
        case ViewMode::Html: return RenderHtml(bulletin, title);
        case ViewMode::AnsiArt: return RenderAnsiArt(bulletin);
        case ViewMode::Picture: return PictureOfAnsiArt(RenderAnsiArt(bulletin));
    }
    return {};
}
