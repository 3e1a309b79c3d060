// Writing host trees from values: the record files, the upload log and the sample host.
#include "host_fixture.h"

#include <fstream>
#include <stdexcept>

#include "record_encoding.h"
#include "text/text_helpers.h"

namespace {

// Copies by range, so zero bytes inside a record survive; building from a plain char pointer would
// stop at the first one.
std::string AsString(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

void WriteFixtureFile(const std::filesystem::path& file, std::string_view bytes) {
    // A bare file name has an empty parent path, so there is no directory to create.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    // Binary mode keeps each byte as given. Text mode on Windows would turn every 0x0A into two
    // bytes and shift the fixed-size records after it.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

void AppendFixtureFile(const std::filesystem::path& file, std::string_view bytes) {
    // Append mode would create a missing file, so this check turns a mistyped log path into an
    // error instead of a new log.
    if (!std::filesystem::is_regular_file(file)) throw std::runtime_error("no file " + file.string());
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes and sets the stream's fail state if that goes wrong, so
    // the test below has to come after it.
    out.close();
    if (!out) throw std::runtime_error("cannot append to " + file.string());
}

std::string ConfigBytes(const std::string& uploadDir, const std::string& statsDir) {
    NodeConfigRecord config;
    config.UploadDir = ShortText(uploadDir);
    config.StatsDir = ShortText(statsDir);
    return AsString(EncodeNodeConfig(config));
}

std::string UploadLogBytes(const std::vector<FixtureUpload>& uploads) {
    std::string log;
    log.reserve(uploads.size() * kUploadRecordSize);
    for (const FixtureUpload& u : uploads) {
        // Records are joined with no separator: record n, counted from 0, starts at n *
        // kUploadRecordSize. A raw length left at -1 passes through and makes the encoder store
        // the text's real length.
        log += AsString(EncodeUploadRecord(ShortText(u.path), ShortText(u.date), u.rawPathLength, u.rawDateLength));
    }
    return log;
}

std::string StatsBytes(const NodeStatsRecord& stats) { return AsString(EncodeNodeStats(stats)); }

std::string TodayForHost() { return ToString(TodayStamp()); }

void WriteSampleHost(const std::filesystem::path& root) {
    const std::filesystem::path c = root / "c";
    // Taken once, so all of today's entries carry the same date even if midnight passes during the
    // run.
    const std::string today = TodayForHost();
    WriteFixtureFile(c / "BBS" / "CONFIG.1", ConfigBytes("C:\\BBS\\LOGS", "C:\\BBS\\STATS"));
    // Twelve records: two with old dates and ten dated today. Seven of today's get a file below;
    // QEDIT30, ANSIART and MODPLAY do not, and neither do the two old ones.
    std::vector<FixtureUpload> uploads = {
        {"C:\\FILES\\UTILS\\ARJ241.EXE", "01-02-95"}, {"C:\\FILES\\GAMES\\DOOM2FAQ.ZIP", today},
        {"C:\\FILES\\UTILS\\PKZ204G.EXE", today},     {"C:\\FILES\\GAMES\\NETHACK.ZIP", "12-31-99"},
        {"C:\\FILES\\TEXT\\BBSLIST.TXT", today},      {"C:\\FILES\\UTILS\\QEDIT30.ZIP", today},
        {"C:\\FILES\\GAMES\\TRADEWAR.ZIP", today},    {"C:\\FILES\\GFX\\FRACTINT.ZIP", today},
        {"C:\\FILES\\TEXT\\ANSIART.ZIP", today},      {"C:\\FILES\\UTILS\\4DOS60.ZIP", today},
        {"C:\\FILES\\MUSIC\\MODPLAY.ZIP", today},     {"C:\\FILES\\GAMES\\LORD401.ZIP", today},
    };
    WriteFixtureFile(c / "BBS" / "LOGS" / "UPLOAD.DAT", UploadLogBytes(uploads));
    // Files still on disk; the others were removed by the sysop after the upload.
    for (const char* present : {"GAMES/DOOM2FAQ.ZIP", "UTILS/PKZ204G.EXE", "TEXT/BBSLIST.TXT", "GAMES/TRADEWAR.ZIP",
                                "GFX/FRACTINT.ZIP", "UTILS/4DOS60.ZIP", "GAMES/LORD401.ZIP"}) {
        WriteFixtureFile(c / "FILES" / present, "sample upload\r\n");
    }
    NodeStatsRecord stats;
    // Equals the number of entries dated today in the list above, so change the two together. The
    // byte total is a free value, not the sum of the 15-byte files.
    stats.TodayFilesUp = 10;
    stats.TodayBytesUp = 3456789;
    stats.TodayCps = 1850;
    stats.RecordFilesUp = 140;
    stats.RecordBytesUp = 98765432;
    WriteFixtureFile(c / "BBS" / "STATS" / "BBS1.DAT", StatsBytes(stats));
    // A hex escape takes in every hex digit that follows it. Here each run ends at a backslash, a
    // space, an @ or the closing quote; text starting with 0-9 or A-F would need a split literal.
    WriteFixtureFile(root / "HEADER.ANS",
                     "@X1F\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
                     "\xCD\xCD\xCD\xCD\xCD\xCD\xBB@X07\r\n"
                     "@X1F\xBA  @X1ETODAY'S NEW UPLOADS@X1F       \xBA@X07\r\n"
                     "@X1F\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
                     "\xCD\xCD\xCD\xCD\xCD\xCD\xBC@X07\r\n"
                     "\r\n");
}
