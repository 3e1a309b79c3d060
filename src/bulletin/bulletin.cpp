// Composing the bulletin: the header copy, the wrapped and centred listing, the statistics
// lines, the trailer and the closing line, written through one buffer.
#include "bulletin/bulletin.h"

#include <algorithm>
#include <cstring>

#include "bulletin/bulletin_format.h"
#include "host/host_files.h"
#include "report/console.h"
#include "text/text_helpers.h"

namespace {

constexpr std::size_t kBulletinBufferSize = 64 * 1024;
constexpr std::size_t kHeaderReadSize = 64 * 1024;
constexpr char kCtrlZ = 26;
constexpr char kCr = 13;
constexpr char kLf = 10;

void FlushBulletin(Bulletin& bulletin, FailureSite where) {
    Check(os::WriteToFile(bulletin.file, bulletin.buffer.data(), bulletin.buffer.size()), where);
    bulletin.buffer.clear();
}

// Appends a line and the line end; the buffer goes to the file when it fills up.
void WriteBulletinLine(Bulletin& bulletin, const ShortText& line, FailureSite where) {
    bulletin.buffer.append(View(line));
    bulletin.buffer.append(kBulletinLineEnd);
    if (bulletin.buffer.size() >= kBulletinBufferSize) FlushBulletin(bulletin, where);
}

// How many spaces centre a line of that visible width on width: none when it is wider.
int CentringSpaces(int visible, int width) { return visible <= width ? (width - visible) / 2 : 0; }

// Writes the listing line centred on width, from the visible width kept as it grew.
void WriteListingLine(Bulletin& bulletin, int width) {
    int spaces = CentringSpaces(bulletin.listingWidth, width);
    auto kept = static_cast<std::size_t>(std::min(Length(bulletin.listingLine), kShortTextCapacity - spaces));
    bulletin.buffer.append(static_cast<std::size_t>(spaces), ' ');
    bulletin.buffer.append(View(bulletin.listingLine).substr(0, kept));
    bulletin.buffer.append(kBulletinLineEnd);
    if (bulletin.buffer.size() >= kBulletinBufferSize) FlushBulletin(bulletin, site::kListingWrite);
}

// Appends text to the listing line, keeping its first 255 characters.
void AppendToLine(ShortText& line, std::string_view text) {
    std::size_t n = std::min(text.size(), static_cast<std::size_t>(kShortTextCapacity - line.length));
    std::memcpy(line.chars.data() + line.length, text.data(), n);
    line.length = static_cast<std::uint8_t>(line.length + n);
}

// The colour code a listing entry starts with: one for a file still on disk, another for a
// file that is gone.
constexpr std::string_view ListingColour(bool present) { return present ? "@X07" : "@X05"; }

void TakeLine(HeaderSplit& split, std::vector<ShortText>& lines) {
    lines.emplace_back(split.line);
    split.line.clear();
}

}  // namespace

void CreateBulletin(os::NameResolver& names, Bulletin& bulletin, const ShortText& outputName) {
    Check(os::CreateForWriting(names, View(outputName), bulletin.file), site::kBulletinCreate);
    bulletin.buffer.clear();
    bulletin.buffer.reserve(kBulletinBufferSize + 2 * kShortTextCapacity);
    bulletin.listingLine = ShortText();
    bulletin.listingWidth = 0;
    bulletin.listingPlain = true;
}

void SplitHeaderBytes(HeaderSplit& split, std::string_view bytes, std::vector<ShortText>& lines) {
    using Phase = HeaderSplit::Phase;
    for (char c : bytes) {
        if (split.phase == Phase::Ended) return;
        if (c == kCtrlZ) {  // ends the input, a line being collected is the last one
            if (split.phase == Phase::Collect) TakeLine(split, lines);
            split.phase = Phase::Ended;
            return;
        }
        if (split.phase == Phase::AfterCr) {
            split.phase = Phase::LineStart;
            if (c == kLf) continue;  // the LF of a CR LF belongs to the line end
        }
        if (split.phase == Phase::Skip) {
            if (c == kCr) split.phase = Phase::AfterCr;
            continue;
        }
        if (c == kCr) {
            TakeLine(split, lines);
            split.phase = Phase::AfterCr;
            continue;
        }
        split.line.push_back(c);
        split.phase = Phase::Collect;
        if (split.line.size() == kShortTextCapacity) {  // the rest of this line is skipped
            TakeLine(split, lines);
            split.phase = Phase::Skip;
        }
    }
}

void EndHeaderBytes(HeaderSplit& split, std::vector<ShortText>& lines) {
    if (split.phase == HeaderSplit::Phase::Collect) TakeLine(split, lines);
    split.phase = HeaderSplit::Phase::Ended;
}

void CopyHeader(os::NameResolver& names, Bulletin& bulletin, const ShortText& headerName) {
    os::File header;
    if (os::OpenForReading(names, View(headerName), header) != 0) {
        Check(ConsoleWriteLine(ShortText("* Specified headerfile (") + headerName +
                               ShortText(") not found, and not used!")),
              site::kHeaderMissingLine);
        return;
    }
    std::vector<char> chunk(kHeaderReadSize);
    std::vector<ShortText> lines;
    HeaderSplit split;
    while (split.phase != HeaderSplit::Phase::Ended) {
        std::size_t got = 0;
        Check(os::ReadFromFile(header, chunk.data(), chunk.size(), got), site::kHeaderRead);
        lines.clear();
        if (got == 0) {
            EndHeaderBytes(split, lines);
        } else {
            SplitHeaderBytes(split, std::string_view(chunk.data(), got), lines);
        }
        for (const ShortText& line : lines) WriteBulletinLine(bulletin, line, site::kHeaderWrite);
    }
    Check(os::CloseOpenFile(header), site::kHeaderClose);
}

ShortText ListingEntry(const UploadRecord& record, bool present) {
    return ShortText(ListingColour(present)) + NameOfPath(record.UploadPath);
}

void AddListingEntry(Bulletin& bulletin, const UploadRecord& record, bool present) {
    // The entry is ListingEntry's text, put on the line in place. An entry whose name holds
    // no "@" is its colour code and its name, and on a line of such entries each code goes
    // without touching its neighbours: the widths add up. Any other entry, or a line cut at
    // 255 characters, is measured whole, as the rule says.
    std::string_view colour = ListingColour(present);
    std::string_view name = NameInPath(record.UploadPath);
    bool plainEntry = name.find('@') == std::string_view::npos;
    int entryWidth = plainEntry ? static_cast<int>(name.size()) : VisibleLength(ListingEntry(record, present));
    ShortText& line = bulletin.listingLine;
    // An entry that does not fit starts the next line. A line that is still empty takes any
    // entry: only a record whose path is longer than the host allows could be that wide.
    if (entryWidth + bulletin.listingWidth > kListingFitLimit && Length(line) > 0) {
        WriteListingLine(bulletin, kFullLineCentreWidth);
        line.length = 0;
        bulletin.listingWidth = 0;
        bulletin.listingPlain = true;
    }
    bool whole = Length(line) + static_cast<int>(colour.size() + name.size()) + 1 <= kShortTextCapacity;
    AppendToLine(line, colour);
    AppendToLine(line, name);
    AppendToLine(line, " ");
    bulletin.listingPlain = bulletin.listingPlain && plainEntry && whole;
    bulletin.listingWidth = bulletin.listingPlain ? bulletin.listingWidth + entryWidth + 1 : VisibleLength(line);
}

void FinishListing(Bulletin& bulletin) {
    WriteListingLine(bulletin, kLastLineCentreWidth);
    WriteBulletinLine(bulletin, ShortText(), site::kListingWrite);
}

ShortText TodayStatsLine(const NodeStatsRecord& stats) {
    return ShortText("@X16| Today Stats  - FilesUp: ") + FormatCount(stats.TodayFilesUp, 5) +
           ShortText(" - BytesUp: ") + FormatCount(stats.TodayBytesUp, 14) + ShortText(" - CPS: ") +
           FormatCount(stats.TodayCps, 9) + ShortText(" |@X07");
}

ShortText RecordStatsLine(const NodeStatsRecord& stats, const ShortText& nodeId) {
    return ShortText("@X16| Record Stats - FilesUp: ") + FormatCount(stats.RecordFilesUp, 5) +
           ShortText(" - BytesUp: ") + FormatCount(stats.RecordBytesUp, 14) + ShortText(" - 24hrStats node") + nodeId +
           ShortText(" |@X07");
}

void WriteStatisticsBlock(os::NameResolver& names, Bulletin& bulletin, const ShortText& statsDir,
                          const ShortText& nodeId, const ShortText& trailerLine) {
    NodeStatsRecord stats = ReadNodeStats(names, statsDir, nodeId);
    WriteBulletinLine(bulletin, TodayStatsLine(stats), site::kStatsWrite);
    WriteBulletinLine(bulletin, RecordStatsLine(stats, nodeId), site::kStatsWrite);
    WriteBulletinLine(bulletin, trailerLine, site::kTrailerWrite);
    WriteBulletinLine(bulletin, ShortText(kClosingLine), site::kTrailerWrite);
}

void CloseBulletin(Bulletin& bulletin) {
    FlushBulletin(bulletin, site::kBulletinFlush);
    Check(os::CloseOpenFile(bulletin.file), site::kBulletinClose);
}
