#include "view.h"

#include <array>

#include "picture.h"
#include "screen.h"

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr std::string_view kClosingLine = "\x01";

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
        std::size_t lf = bulletin.find('\n');
        bool ended = lf != std::string_view::npos;
        std::string_view line = bulletin.substr(0, lf);
        bulletin.remove_prefix(ended ? lf + 1 : bulletin.size());
        if (ended && !line.empty() && line.back() == '\r') line.remove_suffix(1);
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

std::string RenderAnsiArt(std::string_view bulletin) {
    const std::string_view text = bulletin.substr(0, bulletin.find(kCtrlZ));
    std::string out;
    out.reserve(bulletin.size() + bulletin.size() / 2);
    for (std::size_t at = 0; at < text.size();) {
        std::uint8_t code = 0;
        if (ColourCodeAt(text, at, code)) {
            out += AnsiSysAttribute(code);
            at += 4;
        } else {
            out += text[at++];
        }
    }
    out.append(bulletin.substr(text.size()));
    return out;
}

std::string RenderAnsi(std::string_view bulletin) {
    static const std::string kReset = "\x1b[0m";
    std::string out;
    bool coloured = false;   // an attribute is set on the terminal
    std::uint8_t shown = 0;  // and this is it
    for (const ColourRun& run : ColourRuns(bulletin)) {
        std::string_view text = run.text;
        while (!text.empty()) {
            std::size_t lf = text.find('\n');
            std::string_view piece = text.substr(0, lf);
            if (!piece.empty()) {
                if (!coloured || shown != run.attribute) out += AnsiAttribute(run.attribute);
                coloured = true;
                shown = run.attribute;
                out += Cp437ToUtf8(piece);
            }
            if (lf == std::string_view::npos) break;
            // Each line ends in the terminal's own colours, so a scroll paints nothing.
            if (coloured) out += kReset;
            coloured = false;
            out += '\n';
            text.remove_prefix(lf + 1);
        }
    }
    if (coloured) out += kReset;
    return out;
}

std::string RenderPlain(std::string_view bulletin) {
    std::string out;
    for (const ColourRun& run : ColourRuns(bulletin)) out += Cp437ToUtf8(run.text);
    return out;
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
