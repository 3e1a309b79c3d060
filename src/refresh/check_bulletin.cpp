// Reading a shown bulletin's shape: its listing is the run of centred entry lines ("@X07NAME "
// or "@X05NAME ", 39 spaces when none) just before the empty line that the "Today Stats" line
// follows, and a whole bulletin ends with the closing line.
#include "refresh/check_bulletin.h"

#include <string_view>

#include "bulletin/bulletin_format.h"
#include "platform/platform.h"

namespace {

// A listing line is at most 255 characters; of a longer one no more is kept than shows that.
constexpr std::size_t kLongestLine = 255;
constexpr std::string_view kTodayStats = "@X16| Today Stats ";

// The entries of a listing line, or -1 when the line is no listing line.
long EntriesOf(std::string_view line) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos) return line.empty() ? -1 : 0;
    std::string_view entries = line.substr(first);
    if (!entries.ends_with(' ') || !(entries.starts_with("@X07") || entries.starts_with("@X05"))) return -1;
    long count = 0;
    for (std::size_t at = 0; at < entries.size(); at = entries.find(' ', at) + 1) {
        if (entries.compare(at, 4, "@X07") != 0 && entries.compare(at, 4, "@X05") != 0) return -1;
        ++count;
    }
    return count;
}

// The reading state: the line so far, the entries of the run of listing lines that ended it.
struct Reader {
    std::string line;
    long run = 0;             // entries of the listing lines since the last other line
    long beforeEmpty = -1;    // the run that an empty line ended, while the next line is awaited
    bool afterEmpty = false;  // the line before was an empty one
    std::string last;         // the last whole line
    BulletinShape shape;
};

void TakeLine(Reader& reader) {
    std::string_view line = reader.line;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (reader.afterEmpty && line.starts_with(kTodayStats)) reader.shape.listed = reader.beforeEmpty;
    reader.afterEmpty = line.empty();
    reader.beforeEmpty = line.empty() ? reader.run : -1;
    const long entries = line.size() > kLongestLine ? -1 : EntriesOf(line);
    reader.run = entries < 0 ? 0 : reader.run + entries;
    reader.last = reader.line;
    reader.line.clear();
}

}  // namespace

std::uint16_t ReadBulletinShape(const std::string& shownDos, BulletinShape& shape) {
    os::NameResolver names;
    os::File file;
    if (std::uint16_t error = os::OpenForReading(names, shownDos, file)) return error;
    Reader reader;
    char chunk[4096];
    std::size_t got = 0;
    std::uint16_t error = 0;
    while ((error = os::ReadFromFile(file, chunk, sizeof chunk, got)) == 0 && got > 0) {
        for (std::size_t at = 0; at < got; ++at) {
            if (chunk[at] == '\n') {
                TakeLine(reader);
            } else if (reader.line.size() <= kLongestLine + 1) {
                reader.line += chunk[at];
            }
        }
    }
    os::CloseOpenFile(file);
    if (error != 0) return error;
    reader.shape.whole = reader.line.empty() && IsClosingLineWithEnd(reader.last + "\n");
    shape = reader.shape;
    return 0;
}
