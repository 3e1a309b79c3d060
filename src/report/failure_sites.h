// Every place where glimlist tests a file operation or a console write, with the fixed
// pair that a run-time error report shows for it ("Runtime error 002 at 0002:0010.").
// The first number names the part of the program, the second the operation. Keep this
// table and the one in man/glimlist.1 the same (the man_pages test compares them).
#pragma once

#include <cstdint>

// The pair of numbers a run-time error report shows for one tested operation.
struct FailureSite {
    std::uint16_t area;
    std::uint16_t operation;

    // True when both name the same tested operation.
    friend constexpr bool operator==(const FailureSite&, const FailureSite&) = default;
};

namespace site {
// 0001: the run itself
inline constexpr FailureSite kBanner{0x0001, 0x0010};       // writing the banner
inline constexpr FailureSite kSyntaxLine{0x0001, 0x0020};   // writing the syntax line
inline constexpr FailureSite kNoUploadLog{0x0001, 0x0030};  // writing "* No Upload.Dat to process.."
inline constexpr FailureSite kProgress{0x0001, 0x0040};     // writing "* Creating glimmerlog bulletin..."
inline constexpr FailureSite kDone{0x0001, 0x0050};         // writing "Done"
// 0002: the node's configuration record, Config.<node>
inline constexpr FailureSite kSystemNotSet{0x0002, 0x0010};  // writing "* SYSTEM enviroment not set!"
inline constexpr FailureSite kConfigOpen{0x0002, 0x0020};
inline constexpr FailureSite kConfigRead{0x0002, 0x0030};
inline constexpr FailureSite kConfigClose{0x0002, 0x0040};
// 0003: the upload log, Upload.dat
inline constexpr FailureSite kLogSize{0x0003, 0x0010};  // measuring the log's size (end test)
inline constexpr FailureSite kLogRead{0x0003, 0x0020};  // reading a record
inline constexpr FailureSite kLogClose{0x0003, 0x0030};
// 0004: the node's statistics record, Bbs<node>.Dat
inline constexpr FailureSite kStatsOpen{0x0004, 0x0010};
inline constexpr FailureSite kStatsRead{0x0004, 0x0020};
inline constexpr FailureSite kStatsClose{0x0004, 0x0030};
// 0005: the bulletin and its header file
inline constexpr FailureSite kBulletinCreate{0x0005, 0x0010};
inline constexpr FailureSite kHeaderMissingLine{0x0005, 0x0020};  // writing the headerfile message
inline constexpr FailureSite kHeaderRead{0x0005, 0x0030};
inline constexpr FailureSite kHeaderClose{0x0005, 0x0040};
inline constexpr FailureSite kHeaderWrite{0x0005, 0x0050};    // writing header lines
inline constexpr FailureSite kListingWrite{0x0005, 0x0060};   // writing listing lines
inline constexpr FailureSite kStatsWrite{0x0005, 0x0070};     // writing the statistics lines
inline constexpr FailureSite kTrailerWrite{0x0005, 0x0080};   // writing the trailer and closing line
inline constexpr FailureSite kBulletinFlush{0x0005, 0x0090};  // writing out the bulletin's buffer at the close
inline constexpr FailureSite kBulletinClose{0x0005, 0x00A0};
}  // namespace site

namespace site_table {
inline constexpr FailureSite kAll[] = {
    site::kBanner,         site::kSyntaxLine,        site::kNoUploadLog,  site::kProgress,      site::kDone,
    site::kSystemNotSet,   site::kConfigOpen,        site::kConfigRead,   site::kConfigClose,   site::kLogSize,
    site::kLogRead,        site::kLogClose,          site::kStatsOpen,    site::kStatsRead,     site::kStatsClose,
    site::kBulletinCreate, site::kHeaderMissingLine, site::kHeaderRead,   site::kHeaderClose,   site::kHeaderWrite,
    site::kListingWrite,   site::kStatsWrite,        site::kTrailerWrite, site::kBulletinFlush, site::kBulletinClose,
};

// True when no two operations share a failure site: each "Runtime error" names one of them.
constexpr bool AllDistinct() {
    constexpr auto n = sizeof kAll / sizeof kAll[0];
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (kAll[i] == kAll[j]) return false;
    return true;
}
static_assert(AllDistinct(), "every tested operation needs its own failure site");
}  // namespace site_table
