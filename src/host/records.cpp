// Decoding the host's three record layouts: counted texts kept within their record, and
// little-endian counters.
#include "host/records.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// A counted text at offset, its characters limited to the bytes up to limit.
ShortText CountedText(const std::uint8_t* record, std::size_t offset, std::size_t limit, int most) {
    std::size_t length = record[offset];
    length = std::min({length, limit - offset - 1, static_cast<std::size_t>(most)});
    return ShortText(std::string_view(reinterpret_cast<const char*>(record + offset + 1), length));
}

std::int16_t Signed16(const std::uint8_t* at) { return static_cast<std::int16_t>(at[0] | (at[1] << 8)); }

std::int32_t Signed32(const std::uint8_t* at) {
    std::uint32_t v = static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
                      (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
    return static_cast<std::int32_t>(v);
}

}  // namespace

NodeConfigRecord DecodeNodeConfig(const std::uint8_t* record) {
    NodeConfigRecord config;
    config.StatsDir = CountedText(record, kStatsDirOffset, kNodeConfigRecordSize, kShortTextCapacity);
    config.UploadDir = CountedText(record, kUploadDirOffset, kNodeConfigRecordSize, kShortTextCapacity);
    return config;
}

void DecodeUploadRecordInto(const std::uint8_t* record, UploadRecord& upload) {
    // Fixed-size copies of the path field and of the date's first characters take a few
    // moves; only a path whose length byte reaches past its field needs the longer copy.
    constexpr std::size_t kPathField = kUploadDateOffset - kUploadPathOffset - 1;
    constexpr std::size_t kPathMost = kUploadRecordSize - kUploadPathOffset - 1;
    const std::uint8_t* path = record + kUploadPathOffset;
    std::size_t pathLength = std::min<std::size_t>(path[0], kPathMost);
    std::memcpy(upload.UploadPath.chars.data(), path + 1, kPathField);
    if (pathLength > kPathField)
        std::memcpy(upload.UploadPath.chars.data() + kPathField, path + 1 + kPathField, pathLength - kPathField);
    upload.UploadPath.length = static_cast<std::uint8_t>(pathLength);

    const std::uint8_t* date = record + kUploadDateOffset;
    std::memcpy(upload.UploadDate.chars.data(), date + 1, kUploadDateCharsRead);
    upload.UploadDateLength = date[0];
    upload.UploadDate.length = std::min<std::uint8_t>(date[0], kUploadDateCharsRead);
}

NodeStatsRecord DecodeNodeStats(const std::uint8_t* record) {
    NodeStatsRecord stats;
    stats.TodayFilesUp = Signed16(record + kTodayFilesUpOffset);
    stats.TodayBytesUp = Signed32(record + kTodayBytesUpOffset);
    stats.TodayCps = Signed16(record + kTodayCpsOffset);
    stats.RecordFilesUp = Signed16(record + kRecordFilesUpOffset);
    stats.RecordBytesUp = Signed32(record + kRecordBytesUpOffset);
    return stats;
}
