// The upload log's reader on logs longer than one read: today's records picked from the
// buffer must be exactly those the record-by-record walk selects, records straddling a read
// must come out whole, appended records must be seen and a partial tail must end the run
// with 100 only after every whole record before it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "fork_probe.h"
#include "host/host_files.h"
#include "host/records.h"
#include "sample_host/record_encoding.h"
#include "scratch_folder.h"
#include "upload_records.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRecordsPerRead = 131072 / static_cast<int>(kUploadRecordSize);  // 868 and 4 bytes

// One record: its path, its date characters and the date's length byte as stored.
struct LogEntry {
    std::string path;
    std::string date;
    int dateLength;
};

class LogReaderTest : public ::testing::Test {
   protected:
    void Append(const std::vector<LogEntry>& entries, const std::string& tail = "") {
        std::ofstream out(dir_ / "UPLOAD.DAT", std::ios::binary | std::ios::app);
        for (const LogEntry& e : entries) {
            std::vector<std::uint8_t> r = EncodeUploadRecord(ShortText(e.path), ShortText(e.date), -1, e.dateLength);
            out.write(reinterpret_cast<const char*>(r.data()), static_cast<std::streamsize>(r.size()));
        }
        out << tail;
    }

    void Open(UploadLog& log) { ASSERT_TRUE(OpenUploadLog(names_, log, ShortText(dir_.string()))); }

    // The paths NextTodaysUpload hands over, to the end of the log.
    std::vector<std::string> TodaysPaths(UploadLog& log, const ShortText& stamp) {
        std::vector<std::string> paths;
        while (auto record = NextTodaysUpload(log, stamp)) paths.push_back(ToString(record->UploadPath));
        return paths;
    }

    ScratchFolder scratch_{"glimlog-"};
    const fs::path& dir_ = scratch_.path;
    os::NameResolver names_;
};

std::string Path(int i) { return "C:\\FILES\\NEW\\UP" + std::to_string(i) + ".ZIP"; }

// Dates that are and are not the stamp: the stamp itself, other forms, a length byte one off
// either way over the same characters, an empty field, and a length byte of 3 over eight
// characters (today for the stamp "ABC" only).
const LogEntry kDates[] = {
    {"", "12-22-26", 8}, {"", "12-22-2026", 10}, {"", "12/22/26", 8}, {"", "12-22-26", 9}, {"", "12-22-2", 7},
    {"", "", 0},         {"", "ABCDEFGH", 3},    {"", "12-22-26", 8},
};

TEST_F(LogReaderTest, PicksTheRecordsTheRecordByRecordWalkSelects) {
    std::vector<LogEntry> entries;
    for (int i = 0; i < 3 * kRecordsPerRead + 100; ++i) {
        LogEntry e = kDates[static_cast<std::size_t>(i) % std::size(kDates)];
        e.path = Path(i);
        entries.push_back(e);
    }
    Append(entries);
    // The eight-character stamp, a short one (only "ABC" matches) and one longer than the
    // eight characters read (nothing matches).
    for (const ShortText& stamp : {ShortText("12-22-26"), ShortText("ABC"), ShortText("12-22-26X")}) {
        // The walk: each record of the file decoded on its own and its date tested.
        std::ifstream file(dir_ / "UPLOAD.DAT", std::ios::binary);
        std::vector<std::uint8_t> bytes(kUploadRecordSize);
        std::vector<std::string> walked;
        int records = 0;
        while (file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
            ++records;
            UploadRecord record = DecodeUploadRecord(bytes.data());
            if (IsTodaysUpload(record, stamp)) walked.push_back(ToString(record.UploadPath));
        }
        EXPECT_EQ(records, static_cast<int>(entries.size()));

        std::vector<std::string> expected;
        for (const LogEntry& e : entries) {
            if (e.dateLength == Length(stamp) &&
                e.date.substr(0, 8).substr(0, static_cast<std::size_t>(e.dateLength)) == ToString(stamp)) {
                expected.push_back(e.path);
            }
        }
        UploadLog picked;
        Open(picked);
        EXPECT_EQ(TodaysPaths(picked, stamp), expected) << ToString(stamp);
        CloseUploadLog(picked);
        EXPECT_EQ(walked, expected) << ToString(stamp);
    }
}

TEST_F(LogReaderTest, RecordsAppendedWhileReadingAreRead) {
    std::vector<LogEntry> entries(kRecordsPerRead + 10, LogEntry{"C:\\OLD.ZIP", "01-01-90", 8});
    entries[5] = {Path(5), "12-22-26", 8};
    Append(entries);
    UploadLog log;
    Open(log);
    const UploadRecord* record = NextTodaysUpload(log, "12-22-26");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(ToString(record->UploadPath), Path(5));
    // The host appends while the first read's records are still being walked, then again
    // once the reader has met the end it knew of.
    Append({{Path(900), "12-22-26", 8}, {"C:\\OLD.ZIP", "01-01-90", 8}, {Path(902), "12-22-26", 8}});
    record = NextTodaysUpload(log, "12-22-26");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(ToString(record->UploadPath), Path(900));
    record = NextTodaysUpload(log, "12-22-26");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(ToString(record->UploadPath), Path(902));
    Append({{Path(903), "12-22-26", 8}});
    EXPECT_EQ(TodaysPaths(log, "12-22-26"), std::vector<std::string>{Path(903)});
    CloseUploadLog(log);
}

// The host makes an upload's file, then logs it, while the run reads the log: the folder was
// listed for an earlier upload of the day, yet the new file is found, in either case, because
// the record came in by a later read of the log.
TEST_F(LogReaderTest, AFileMadeBeforeItsRecordIsFoundThoughItsFolderWasListed) {
    fs::create_directories(dir_ / "NEW");
    std::ofstream(dir_ / "NEW" / "OLD.ZIP") << "x";
    const std::string folder = dir_.string() + "\\NEW\\";
    for (const char* made : {"FRESH.ZIP", "fresh.zip"}) {
        fs::remove(dir_ / "UPLOAD.DAT");
        fs::remove(dir_ / "NEW" / "FRESH.ZIP");
        fs::remove(dir_ / "NEW" / "fresh.zip");
        // As a host's folder last changed a while before the run (a file made in the same tick of
        // the clock as the change before the listing would not show). Windows keeps no listing
        // and may refuse a folder's time: there the file is found anyway.
        std::error_code refused;
        fs::last_write_time(dir_ / "NEW", fs::file_time_type::clock::now() - std::chrono::hours(24), refused);
        Append({{folder + "GONE.ZIP", "12-22-26", 8}});
        os::NameResolver names;
        UploadLog log;
        ASSERT_TRUE(OpenUploadLog(names, log, ShortText(dir_.string())));
        const UploadRecord* record = NextTodaysUpload(log, "12-22-26");
        ASSERT_NE(record, nullptr);
        EXPECT_FALSE(UploadFilePresent(names, log, record->UploadPath)) << "lists NEW";
        std::ofstream(dir_ / "NEW" / made) << "x";
        Append({{folder + "FRESH.ZIP", "12-22-26", 8}});
        record = NextTodaysUpload(log, "12-22-26");
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(ToString(record->UploadPath), folder + "FRESH.ZIP");
        EXPECT_TRUE(UploadFilePresent(names, log, record->UploadPath)) << made;
        CloseUploadLog(log);
    }
}

// The tail of 24 bytes begins 4 bytes before the end of the first read and ends in the second.
TEST_F(LogReaderTest, APartialTailAfterAFullReadEndsWith100AfterTheWholeRecords) {
    if (!ForkedChildRuns()) GTEST_SKIP() << "a forked child crashes here (qemu-user on this kernel): no death test";
    std::vector<LogEntry> entries(kRecordsPerRead, LogEntry{"C:\\OLD.ZIP", "01-01-90", 8});
    entries.back() = {Path(867), "12-22-26", 8};
    Append(entries, std::string(24, 'x'));
    EXPECT_EXIT(
        {
            UploadLog log;
            Open(log);
            while (auto record = NextTodaysUpload(log, "12-22-26")) std::cerr << ToString(record->UploadPath) << "\n";
        },
        ::testing::ExitedWithCode(100), "UP867\\.ZIP");
}

// The host packs its log while it is read: the log is cut behind the reader, after the first
// read. A read that then finds less than a record is the end of the log when the log is no
// longer than the record's start, with every record the reader already holds handed over; it
// ends the run with 100 only when the log now ends inside that record.
TEST_F(LogReaderTest, ALogCutBehindTheReaderEndsItWithoutError) {
    std::vector<LogEntry> entries(2 * kRecordsPerRead, LogEntry{"C:\\OLD.ZIP", "01-01-90", 8});
    for (int i : {3, 9, kRecordsPerRead - 1, kRecordsPerRead + 5})
        entries[static_cast<std::size_t>(i)] = {Path(i), "12-22-26", 8};
    // Cut to ten whole records, to none at all, and to the end of the first read's last
    // whole record: each no longer than the start of the record the next read begins.
    const std::uintmax_t cuts[] = {10 * kUploadRecordSize, 0, kRecordsPerRead * kUploadRecordSize};
    for (std::uintmax_t cut : cuts) {
        fs::remove(dir_ / "UPLOAD.DAT");
        Append(entries);
        UploadLog log;
        Open(log);
        const UploadRecord* first = NextTodaysUpload(log, "12-22-26");
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(ToString(first->UploadPath), Path(3));
        fs::resize_file(dir_ / "UPLOAD.DAT", cut);
        EXPECT_EQ(TodaysPaths(log, "12-22-26"), (std::vector<std::string>{Path(9), Path(kRecordsPerRead - 1)}))
            << "cut to " << cut << " bytes";
        // Every record is dated one of the two days: the end stays the end for both.
        EXPECT_EQ(NextTodaysUpload(log, "12-22-26"), nullptr) << "the end stays the end";
        EXPECT_EQ(NextTodaysUpload(log, "01-01-90"), nullptr) << "the end stays the end";
        CloseUploadLog(log);
    }
}

TEST_F(LogReaderTest, ALogCutInsideTheNextRecordStillEndsWith100) {
    if (!ForkedChildRuns()) GTEST_SKIP() << "a forked child crashes here (qemu-user on this kernel): no death test";
    std::vector<LogEntry> entries(2 * kRecordsPerRead, LogEntry{"C:\\OLD.ZIP", "01-01-90", 8});
    entries[kRecordsPerRead - 1] = {Path(kRecordsPerRead - 1), "12-22-26", 8};
    entries[kRecordsPerRead] = {Path(kRecordsPerRead), "12-22-26", 8};
    Append(entries);
    // The first read holds 4 bytes of record 868; the cut leaves 50 of its 151.
    EXPECT_EXIT(
        {
            UploadLog log;
            Open(log);
            (void)NextTodaysUpload(log, "01-01-90");  // the first record, which makes the first read
            fs::resize_file(dir_ / "UPLOAD.DAT", kRecordsPerRead * kUploadRecordSize + 50);
            while (auto record = NextTodaysUpload(log, "12-22-26")) std::cerr << ToString(record->UploadPath) << "\n";
        },
        ::testing::ExitedWithCode(100), "UP867\\.ZIP");
}

}  // namespace
