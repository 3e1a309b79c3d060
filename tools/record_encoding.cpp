// Encoding the host's records: counted texts and little-endian counters at the offsets the
// decoder reads.
#include "record_encoding.h"

namespace {

// Stores a length byte at offset and the characters from offset + 1: a text of 6 characters puts 6
// at offset and fills offset + 1 to offset + 6. A rawLength of 0 or more replaces only the length
// byte, cut to 8 bits, while the copy still follows the real length. The copy stops at the
// record's end, but offset itself must lie inside the record.
void PutText(std::vector<std::uint8_t>& record, std::size_t offset, const ShortText& text, int rawLength) {
    record[offset] = static_cast<std::uint8_t>(rawLength >= 0 ? rawLength : Length(text));
    for (int i = 0; i < Length(text) && offset + 1 + static_cast<std::size_t>(i) < record.size(); ++i) {
        record[offset + 1 + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(text.chars[static_cast<std::size_t>(i)]);
    }
}

// Low byte first: 1850 is 0x073A and is stored as 3A 07. Going through the unsigned type gives
// negative values their two's complement bytes, so -2 becomes FE FF.
void Put16(std::vector<std::uint8_t>& record, std::size_t at, std::int16_t v) {
    auto u = static_cast<std::uint16_t>(v);
    record[at] = static_cast<std::uint8_t>(u & 0xFF);
    record[at + 1] = static_cast<std::uint8_t>(u >> 8);
}

void Put32(std::vector<std::uint8_t>& record, std::size_t at, std::int32_t v) {
    auto u = static_cast<std::uint32_t>(v);
    // Byte i holds bits 8*i to 8*i + 7, so 3456789 (0x0034BF15) is stored as 15 BF 34 00.
    for (int i = 0; i < 4; ++i)
        record[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((u >> (8 * i)) & 0xFF);
}

}  // namespace

std::vector<std::uint8_t> EncodeNodeConfig(const NodeConfigRecord& config) {
    std::vector<std::uint8_t> record(kNodeConfigRecordSize, 0);
    PutText(record, kStatsDirOffset, config.StatsDir, -1);
    PutText(record, kUploadDirOffset, config.UploadDir, -1);
    return record;
}

std::vector<std::uint8_t> EncodeUploadRecord(const ShortText& path, const ShortText& date, int rawPathLength,
                                             int rawDateLength) {
    std::vector<std::uint8_t> record(kUploadRecordSize, 0);
    PutText(record, kUploadPathOffset, path, rawPathLength);
    PutText(record, kUploadDateOffset, date, rawDateLength);
    return record;
}

std::vector<std::uint8_t> EncodeNodeStats(const NodeStatsRecord& stats) {
    std::vector<std::uint8_t> record(kNodeStatsRecordSize, 0);
    // The width must fit the field: file counts and Cps take two bytes, byte totals four.
    Put16(record, kTodayFilesUpOffset, stats.TodayFilesUp);
    Put32(record, kTodayBytesUpOffset, stats.TodayBytesUp);
    Put16(record, kTodayCpsOffset, stats.TodayCps);
    Put16(record, kRecordFilesUpOffset, stats.RecordFilesUp);
    Put32(record, kRecordBytesUpOffset, stats.RecordBytesUp);
    return record;
}
