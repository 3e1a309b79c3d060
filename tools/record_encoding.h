// The host's record layouts written from values, for test fixtures, the sample host and the
// benchmark's hosts: the reverse of what glimlist decodes. glimlist itself never links it.
#pragma once

#include <cstdint>
#include <vector>

#include "host/records.h"

// A configuration record holding the two directories (the other bytes zero).
std::vector<std::uint8_t> EncodeNodeConfig(const NodeConfigRecord& config);

// An upload record holding the path and date; rawPathLength and rawDateLength, when not
// negative, replace the texts' length bytes (for records the host wrote oddly).
std::vector<std::uint8_t> EncodeUploadRecord(const ShortText& path, const ShortText& date, int rawPathLength = -1,
                                             int rawDateLength = -1);

// A statistics record holding the five counters (the other bytes zero).
std::vector<std::uint8_t> EncodeNodeStats(const NodeStatsRecord& stats);
