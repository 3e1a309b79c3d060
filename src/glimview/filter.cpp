// The screen filter as a reader of escape sequences that keeps its place from one piece of a
// line to the next and forgets it at every line end.
#include "glimview/filter.h"

namespace {

constexpr unsigned char kEsc = 0x1B, kBel = 0x07, kCan = 0x18, kSub = 0x1A, kDel = 0x7F;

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

// Adds a byte to the CSI being read, while it is short enough to be kept.
void Hold(ScreenFilter& filter, char c) {
    if (filter.kept == Sequences::CallerScreen && filter.sequence.size() <= kLongestKeptSequence) filter.sequence += c;
}

}  // namespace

void EndOpenSequence(ScreenFilter& filter) {
    filter.state = ScreenFilter::State::Text;
    filter.sequence.clear();
}

void FilterBytes(ScreenFilter& filter, std::string_view bytes, std::string& out) {
    using State = ScreenFilter::State;
    for (std::size_t at = 0; at < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[at]);
        switch (filter.state) {
            case State::Text: {
                // A stretch of shown bytes goes at once.
                std::size_t end = at;
                while (end < bytes.size() && !IsControl(static_cast<unsigned char>(bytes[end]))) ++end;
                if (end > at) {
                    out.append(bytes.substr(at, end - at));
                    at = end;
                    continue;
                }
                if (c == kEsc) {
                    filter.state = State::Escape;
                    filter.sequence.clear();
                    Hold(filter, bytes[at]);
                } else if (IsPassingControl(c)) {
                    out += bytes[at];
                }
                break;
            }
            case State::Escape:
                if (c == '[') {
                    filter.state = State::Csi;
                    Hold(filter, bytes[at]);
                } else if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_' || c == 'k') {
                    filter.state = State::ControlString;
                } else if (c >= 0x20 && c <= 0x2F) {
                    filter.state = State::Intermediates;
                } else {
                    filter.state = State::Text;
                    if (c < 0x30 || c > 0x7E) continue;  // the ESC alone goes; the byte is read anew
                }
                break;
            case State::Intermediates:
                if (c >= 0x20 && c <= 0x2F) break;
                filter.state = State::Text;
                if (c < 0x30 || c > 0x7E) continue;  // cut short: the byte is read anew
                break;
            case State::Csi:
                if (c == '"') {
                    filter.state = State::CsiQuote;
                } else if (c >= 0x40 && c <= 0x7E) {
                    Hold(filter, bytes[at]);
                    if (filter.kept == Sequences::CallerScreen && filter.sequence.size() <= kLongestKeptSequence &&
                        IsCallerScreenSequence(filter.sequence))
                        out.append(filter.sequence);
                    EndOpenSequence(filter);
                } else if (c < 0x20 || c > 0x3F) {
                    EndOpenSequence(filter);  // cut short (an ESC, a control, a byte of 0x80 or more):
                    continue;                 // the byte is read anew
                } else {
                    Hold(filter, bytes[at]);
                }
                break;
            case State::CsiQuote:
            case State::ControlString:
                // A quote ends a quoted string, BEL a control string; an ESC ends either, as the
                // start of a terminator ESC \ or of another sequence, and CAN and SUB cancel
                // either: each of those three is read anew.
                if (filter.state == State::CsiQuote && c == '"') {
                    filter.state = State::Csi;
                    filter.sequence += '"';  // a quoted string is never kept
                } else if (filter.state == State::ControlString && c == kBel) {
                    filter.state = State::Text;
                } else if (c == kEsc || c == kCan || c == kSub) {
                    filter.state = State::Text;
                    continue;
                }
                break;
        }
        ++at;
    }
}

std::string ScreenText(std::string_view text, Sequences kept) {
    ScreenFilter filter;
    filter.kept = kept;
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        FilterBytes(filter, text.substr(0, lf), out);
        if (lf == std::string_view::npos) break;
        EndOpenSequence(filter);
        out += '\n';
        text.remove_prefix(lf + 1);
    }
    return out;  // a sequence cut off at the end goes with it
}
