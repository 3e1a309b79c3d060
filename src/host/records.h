// The host's fixed-size record layouts, decoded from raw bytes: explicit offsets,
// little-endian counters. (Encoding them, for the sample host and the tests, is in sample_host/.)
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/short_text.h"

inline constexpr std::size_t kNodeConfigRecordSize = 10000;
inline constexpr std::size_t kUploadRecordSize = 151;
inline constexpr std::size_t kNodeStatsRecordSize = 350;

inline constexpr std::size_t kStatsDirOffset = 174;
inline constexpr std::size_t kUploadDirOffset = 723;
inline constexpr std::size_t kUploadPathOffset = 0;
inline constexpr std::size_t kUploadDateOffset = 61;
inline constexpr int kUploadDateCharsRead = 8;

// Where the five counters of a statistics record start.
inline constexpr std::size_t kTodayFilesUpOffset = 16;    // 16 bits
inline constexpr std::size_t kTodayBytesUpOffset = 22;    // 32 bits
inline constexpr std::size_t kTodayCpsOffset = 36;        // 16 bits
inline constexpr std::size_t kRecordFilesUpOffset = 138;  // 16 bits
inline constexpr std::size_t kRecordBytesUpOffset = 144;  // 32 bits

// The two directories of a node's configuration record.
struct NodeConfigRecord {
    ShortText UploadDir;
    ShortText StatsDir;
};

// One upload as the host logged it. UploadDate holds at most the first eight characters of
// the field; UploadDateLength is the field's own length byte.
struct UploadRecord {
    ShortText UploadPath;
    ShortText UploadDate;
    std::uint8_t UploadDateLength = 0;
};

// The five upload counters of a node's statistics record.
struct NodeStatsRecord {
    std::int16_t TodayFilesUp = 0;
    std::int32_t TodayBytesUp = 0;
    std::int16_t TodayCps = 0;
    std::int16_t RecordFilesUp = 0;
    std::int32_t RecordBytesUp = 0;
};

// The directories read from a 10000-byte configuration record.
NodeConfigRecord DecodeNodeConfig(const std::uint8_t* record);

// The path and date of a 151-byte upload record, never reading past its end, written into an
// existing record without temporaries (the log's reader reuses one record for the whole
// log); the bytes past each text's length are not kept.
void DecodeUploadRecordInto(const std::uint8_t* record, UploadRecord& upload);

// The counters read from a 350-byte statistics record.
NodeStatsRecord DecodeNodeStats(const std::uint8_t* record);
