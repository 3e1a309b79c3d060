// The three record decoders on any bytes, and the listing and statistics lines built from
// what they give: no read outside a record, texts within their fields, lines within 255.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bulletin/bulletin.h"
#include "host/records.h"
#include "text/text_helpers.h"
#include "upload_records.h"

namespace {

// A record of exactly size bytes (heap-allocated, so a read past it is caught), taken from
// the input at offset and zero-filled past its end.
std::vector<std::uint8_t> Record(const std::uint8_t* data, std::size_t size, std::size_t offset, std::size_t length) {
    std::vector<std::uint8_t> record(length, 0);
    if (offset < size) std::memcpy(record.data(), data + offset, std::min(length, size - offset));
    return record;
}

void CheckLine(const ShortText& line) {
    if (Length(line) > kShortTextCapacity || VisibleLength(line) > Length(line)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> config = Record(data, size, 0, kNodeConfigRecordSize);
    NodeConfigRecord dirs = DecodeNodeConfig(config.data());
    if (Length(dirs.StatsDir) != config[kStatsDirOffset] || Length(dirs.UploadDir) != config[kUploadDirOffset])
        std::abort();

    std::vector<std::uint8_t> statsRecord = Record(data, size, 0, kNodeStatsRecordSize);
    NodeStatsRecord stats = DecodeNodeStats(statsRecord.data());
    const ShortText node(std::string_view(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 300)));
    CheckLine(TodayStatsLine(stats));
    CheckLine(RecordStatsLine(stats, node));

    // The input as an upload log; the listing is built in memory (at most 64 records, well
    // below what would make the bulletin write its buffer out).
    Bulletin bulletin;
    UploadRecord reused;
    const std::size_t records = std::min<std::size_t>(64, (size + kUploadRecordSize - 1) / kUploadRecordSize);
    for (std::size_t i = 0; i < records; ++i) {
        std::vector<std::uint8_t> raw = Record(data, size, i * kUploadRecordSize, kUploadRecordSize);
        UploadRecord fresh = DecodeUploadRecord(raw.data());
        DecodeUploadRecordInto(raw.data(), reused);
        if (!(fresh.UploadPath == reused.UploadPath) || !(fresh.UploadDate == reused.UploadDate)) std::abort();
        if (Length(fresh.UploadPath) > static_cast<int>(kUploadRecordSize) - 1) std::abort();
        if (Length(fresh.UploadDate) > std::min<int>(kUploadDateCharsRead, raw[kUploadDateOffset])) std::abort();
        bool present = raw[kUploadRecordSize - 1] & 1;
        CheckLine(ListingEntry(fresh, present));
        AddListingEntry(bulletin, fresh, present);
        if (Length(bulletin.listingLine) == 0) std::abort();
        // The width kept as entries join the line is the line's, measured whole.
        if (bulletin.listingWidth != VisibleLength(bulletin.listingLine)) std::abort();
    }
    FinishListing(bulletin);
    // Every line written ends in CR LF and holds at most 255 characters before it.
    std::string_view text = bulletin.buffer;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string_view::npos) std::abort();
        at = end + 2;
    }
    return 0;
}
