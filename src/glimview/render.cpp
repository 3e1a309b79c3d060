// The renderers: each line's colour runs, through the screen filter, as ANSI colour, plain
// text, HTML or ANSI art.
#include "glimview/render.h"

#include <array>

#include "bulletin/bulletin_format.h"
#include "glimview/cp437.h"

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr std::string_view kReset = "\x1b[0m";

// The sixteen colours of the PC's text screen, for the HTML page.
constexpr std::array<std::string_view, 16> kPcPalette = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// Appends the UTF-8 text with &, <, > and " escaped and the control characters a page cannot
// show left out (tabs and line ends stay).
void AppendHtmlText(std::string& out, std::string_view utf8) {
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        // A stretch that needs no change goes at once.
        std::size_t end = at;
        while (end < utf8.size() && static_cast<unsigned char>(utf8[end]) >= 0x20 && utf8[end] != '&' &&
               utf8[end] != '<' && utf8[end] != '>' && utf8[end] != '"' && utf8[end] != 0x7F)
            ++end;
        out.append(utf8.substr(at, end - at));
        if (end == utf8.size()) break;
        at = end;
        const char c = utf8[at];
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

// The runs of a piece as the mode writes them.
void AddRuns(ViewRun& view, std::string& out) {
    for (std::size_t i = 0; i < view.runCount; ++i) {
        const ColourRun& run = view.runs[i];
        switch (view.mode) {
            case ViewMode::Plain: AppendCp437AsUtf8(out, run.text); break;
            case ViewMode::Ansi:
                if (run.text.empty()) break;
                if (!view.coloured || view.shown != run.attribute) out += AnsiAttribute(run.attribute);
                view.coloured = true;
                view.shown = run.attribute;
                AppendCp437AsUtf8(out, run.text);
                break;
            case ViewMode::Html: {
                if (run.text.empty()) break;
                if (!view.spanOpen || view.spanAttribute != run.attribute) {
                    if (view.spanOpen) out += "</span>";
                    out.append("<span class=\"").append(HtmlClasses(run.attribute)).append("\">");
                    view.spanOpen = true;
                    view.spanAttribute = run.attribute;
                }
                view.utf8.clear();
                AppendCp437AsUtf8(view.utf8, run.text);
                AppendHtmlText(out, view.utf8);
                break;
            }
            case ViewMode::AnsiArt:
            case ViewMode::Picture:
                if (run.coded) out += AnsiSysAttribute(run.attribute);
                out += run.text;
                break;
        }
    }
}

// A line end as the mode writes it; the file's own for ANSI art.
void AddLineEnd(ViewRun& view, std::string_view lineEnd, std::string& out) {
    if (view.mode == ViewMode::AnsiArt || view.mode == ViewMode::Picture) {
        out += lineEnd;
        return;
    }
    // Each line ends in the terminal's own colours, so a scroll paints nothing.
    if (view.mode == ViewMode::Ansi && view.coloured) out += kReset;
    view.coloured = false;
    out += '\n';  // inside an open span, which a line end does not change
}

}  // namespace

ViewRun StartView(ViewMode mode, std::string_view title, std::string& out) {
    ViewRun view;
    view.mode = mode == ViewMode::Picture ? ViewMode::AnsiArt : mode;
    view.colours.filter.kept =
        view.mode == ViewMode::Plain || view.mode == ViewMode::Html ? Sequences::None : Sequences::CallerScreen;
    if (view.mode == ViewMode::Html) {
        out += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
        AppendHtmlText(out, title);
        out += "</title>\n<style>\n" + HtmlStyle() + "</style>\n</head>\n<body>\n<pre>";
    }
    return view;
}

bool AddToView(ViewRun& view, std::string_view piece, std::string_view lineEnd, std::string& out) {
    if (view.stopped) return false;
    if (const std::size_t z = piece.find(kCtrlZ); z != std::string_view::npos) {
        piece = piece.substr(0, z);
        lineEnd = {};
        view.stopped = true;
    }
    const bool ends = !lineEnd.empty();
    if (!view.midLine && ends && piece == kClosingLine) {
        if (view.mode == ViewMode::AnsiArt) out.append(piece).append(lineEnd);
        return true;
    }
    view.runCount = ColourRunsOf(view.colours, piece, ends || view.stopped, view.runs);
    AddRuns(view, out);
    if (ends) AddLineEnd(view, lineEnd, out);
    view.midLine = !ends;
    return !view.stopped;
}

void FinishView(ViewRun& view, std::string& out) {
    if (!view.stopped) {
        view.runCount = ColourRunsOf(view.colours, {}, true, view.runs);  // a colour code's start held at the end
        AddRuns(view, out);
    }
    if (view.mode == ViewMode::Ansi && view.coloured) out += kReset;
    if (view.mode == ViewMode::Html) {
        if (view.spanOpen) out += "</span>";
        out += "</pre>\n</body>\n</html>\n";
    }
}
