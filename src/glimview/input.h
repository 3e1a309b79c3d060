// glimview's reading of a bulletin: a line at a time, each line in pieces of at most
// kLinePiece bytes, so that memory is bounded by a piece, not by the file.
#pragma once

#include <cstdio>
#include <string_view>
#include <vector>

// The longest piece of a line that is read at once; a longer line comes in several pieces.
inline constexpr std::size_t kLinePiece = 64 * 1024;

// A file being read a line at a time.
struct LineReader {
    std::FILE* file = nullptr;
    std::vector<char> buffer;  // the bytes read and not yet handed out: [start, end)
    std::size_t start = 0, end = 0;
    bool atEnd = false;  // the file has no more bytes
    int error = 0;       // the system's error number when a read failed
};

// A reader of the open file.
LineReader ReadLinesOf(std::FILE* file);

// The next piece of a line, without its line end, and the line end that closes it (CR LF or
// LF, as the file has it; empty when the line goes on in the next piece or the file ends).
// False at the end of the file, and when a read fails (error says why).
bool NextPiece(LineReader& reader, std::string_view& piece, std::string_view& lineEnd);

// True when every byte read has been handed out, so the next piece waits for a read: what is
// shown so far is best written first, for a pipe or a terminal that is still writing.
bool NextPieceReads(const LineReader& reader);
