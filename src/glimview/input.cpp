// The line reader over the system's reads, which hand over a line as soon as it has come.
#include "glimview/input.h"

#include <cerrno>
#include <cstring>

#include "glimview/screen.h"

namespace {

// Room for a whole piece and its line end, and one read of a piece's size after it.
constexpr std::size_t kBufferSize = 2 * kLinePiece + 2;

// Reads more of the file behind the bytes not yet handed out; false at its end or on a failure.
bool Refill(LineReader& reader) {
    if (reader.atEnd || reader.error != 0) return false;
    std::memmove(reader.buffer.data(), reader.buffer.data() + reader.start, reader.end - reader.start);
    reader.end -= reader.start;
    reader.start = 0;
    const long n = ReadInput(reader.file, reader.buffer.data() + reader.end, reader.buffer.size() - reader.end);
    if (n < 0) {
        reader.error = errno != 0 ? errno : EIO;
        return false;
    }
    if (n == 0) {
        reader.atEnd = true;
        return false;
    }
    reader.end += static_cast<std::size_t>(n);
    return true;
}

}  // namespace

LineReader ReadLinesOf(std::FILE* file) {
    LineReader reader;
    reader.file = file;
    reader.buffer.resize(kBufferSize);
    return reader;
}

bool NextPiece(LineReader& reader, std::string_view& piece, std::string_view& lineEnd) {
    while (true) {
        const char* from = reader.buffer.data() + reader.start;
        const std::size_t held = reader.end - reader.start;
        // A line end within a piece's length (and its LF after a CR that ends the piece).
        const std::size_t look = held < kLinePiece + 2 ? held : kLinePiece + 2;
        const void* found = std::memchr(from, '\n', look);
        const std::size_t lf = found ? static_cast<std::size_t>(static_cast<const char*>(found) - from) : look;
        const bool cr = found && lf > 0 && from[lf - 1] == '\r';
        const std::size_t text = cr ? lf - 1 : lf;
        if (found && text <= kLinePiece) {
            piece = std::string_view(from, text);
            lineEnd = std::string_view(from + text, lf + 1 - text);
            reader.start += lf + 1;
            return true;
        }
        if (held >= kLinePiece + 2 || ((reader.atEnd || reader.error != 0) && held > 0)) {
            // A piece of a long line, or the last line of the file without a line end. A CR at
            // the end of a piece waits: the LF that may follow makes it a line end.
            std::size_t size = held < kLinePiece ? held : kLinePiece;
            if (size == kLinePiece && from[size - 1] == '\r') --size;
            piece = std::string_view(from, size);
            lineEnd = {};
            reader.start += size;
            return true;
        }
        if (!Refill(reader) && reader.end == reader.start) return false;
    }
}

bool NextPieceReads(const LineReader& reader) {
    const std::size_t held = reader.end - reader.start;
    if (reader.atEnd || reader.error != 0 || held >= kLinePiece + 2) return false;
    return std::memchr(reader.buffer.data() + reader.start, '\n', held) == nullptr;
}
