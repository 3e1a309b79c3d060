// Writes host trees (the node's configuration, the upload log, the node's statistics, a
// header) from values, in the host's own record layouts: used by the sample host tool,
// the tests and the benchmark generator.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/records.h"

// One upload record as the fixture should write it.
struct FixtureUpload {
    std::string path;        // the DOS path the host recorded
    std::string date;        // the date text, normally MM-DD-YY
    int rawPathLength = -1;  // when not negative, the path's length byte as stored
    int rawDateLength = -1;  // when not negative, the date's length byte as stored
};

// Writes bytes to a file, creating its directories; throws on failure.
void WriteFixtureFile(const std::filesystem::path& file, std::string_view bytes);

// Adds bytes at the end of an existing file in one open, write and close, as the host adds
// an upload to its log; throws on failure.
void AppendFixtureFile(const std::filesystem::path& file, std::string_view bytes);

// The bytes of a configuration record holding the two directories.
std::string ConfigBytes(const std::string& uploadDir, const std::string& statsDir);

// The bytes of an upload log holding the records, in order.
std::string UploadLogBytes(const std::vector<FixtureUpload>& uploads);

// The bytes of a statistics record holding the counters.
std::string StatsBytes(const NodeStatsRecord& stats);

// Today's date as the host writes it into the upload log.
std::string TodayForHost();

// Writes the sample host under root: drive C is root/c, the system directory C:\BBS, a
// few of today's uploads (some present, some gone), older uploads and a colour header.
// Gives the text of the header file's name (root/HEADER.ANS).
void WriteSampleHost(const std::filesystem::path& root);
