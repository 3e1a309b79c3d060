// Writing the bulletin: the header copy, the centred listing of today's uploads, the
// statistics lines, the trailer and the closing line. Text goes out through a buffer.
#pragma once

#include <string>
#include <vector>

#include "host/records.h"
#include "platform/platform.h"
#include "report/failure_sites.h"
#include "text/short_text.h"

inline constexpr int kListingFitLimit = 79;
inline constexpr int kFullLineCentreWidth = 80;
inline constexpr int kLastLineCentreWidth = 79;

// The open bulletin and the listing line being filled, with the line's visible width kept
// as entries join it.
struct Bulletin {
    os::File file;
    std::string buffer;
    ShortText listingLine;
    int listingWidth = 0;      // VisibleLength(listingLine)
    bool listingPlain = true;  // every name on the line is free of "@" and the line is not cut: its width is a sum
};

// How far the header reader is through the header file.
struct HeaderSplit {
    enum class Phase { LineStart, Collect, Skip, AfterCr, Ended };
    Phase phase = Phase::LineStart;
    std::string line;  // at most 255 characters
};

// Creates (or empties) the bulletin file named outputName; a failure ends the run.
void CreateBulletin(os::NameResolver& names, Bulletin& bulletin, const ShortText& outputName);

// Copies the header file's lines into the bulletin, or says on the console that it is
// not found and goes on without it.
void CopyHeader(os::NameResolver& names, Bulletin& bulletin, const ShortText& headerName);

// Feeds header bytes to the line splitter; each finished line is appended to lines.
void SplitHeaderBytes(HeaderSplit& split, std::string_view bytes, std::vector<ShortText>& lines);

// Ends the header at the physical end of the file, taking a last line without line end.
void EndHeaderBytes(HeaderSplit& split, std::vector<ShortText>& lines);

// The listing entry of an upload: its colour (present or missing) and its file name.
ShortText ListingEntry(const UploadRecord& record, bool present);

// Places one of today's uploads in the listing, writing the line first when it is full.
void AddListingEntry(Bulletin& bulletin, const UploadRecord& record, bool present);

// Writes the listing's last line, centred on 79, and the empty line below it.
void FinishListing(Bulletin& bulletin);

// The today statistics line, without its line end.
ShortText TodayStatsLine(const NodeStatsRecord& stats);

// The record statistics line for the node, without its line end.
ShortText RecordStatsLine(const NodeStatsRecord& stats, const ShortText& nodeId);

// Reads the node's statistics and writes both statistics lines, the trailer and the
// closing 0x01 line.
void WriteStatisticsBlock(os::NameResolver& names, Bulletin& bulletin, const ShortText& statsDir,
                          const ShortText& nodeId, const ShortText& trailerLine);

// Writes out the buffered text and closes the bulletin; a failure ends the run.
void CloseBulletin(Bulletin& bulletin);
