// A whole bulletin fed to the preview one line at a time, each with its own line end.
#include "render_whole.h"

#include <algorithm>

std::string RenderText(std::string_view bulletin, ViewMode mode, std::string_view title) {
    std::string out;
    ViewRun view = StartView(mode, title, out);
    while (!bulletin.empty()) {
        const std::size_t lf = bulletin.find('\n');
        std::string_view line = bulletin.substr(0, lf);
        std::string_view lineEnd;
        if (lf != std::string_view::npos) {
            const bool cr = !line.empty() && line.back() == '\r';
            if (cr) line.remove_suffix(1);
            // The line has already lost its CR, so its size is where the line end starts: for
            // A\r\nB the LF is at 2, the line is A, and two bytes from 1 are the CR LF.
            lineEnd = bulletin.substr(line.size(), cr ? 2 : 1);
        }
        // A false return stops the feeding, but FinishView still runs, so the output is closed in
        // that case too.
        if (!AddToView(view, line, lineEnd, out)) break;
        bulletin.remove_prefix(std::min(bulletin.size(), line.size() + lineEnd.size()));
    }
    FinishView(view, out);
    return out;
}

std::string RenderAnsiArt(std::string_view bulletin) { return RenderText(bulletin, ViewMode::AnsiArt); }

std::string RenderAnsi(std::string_view bulletin) { return RenderText(bulletin, ViewMode::Ansi); }

std::string RenderPlain(std::string_view bulletin) { return RenderText(bulletin, ViewMode::Plain); }

std::string RenderHtml(std::string_view bulletin, std::string_view title) {
    return RenderText(bulletin, ViewMode::Html, title);
}
