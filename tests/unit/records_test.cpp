// The host's record layouts, decoded from bytes placed by hand at the host's offsets. Every
// record sits in a heap buffer of exactly its size, so a decoder that reads past the record
// shows up under the address sanitizer or valgrind.
#include "host/records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/host_files.h"
#include "sample_host/record_encoding.h"
#include "short_text_checks.h"
#include "upload_records.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Puts a length byte and characters at offset; the characters stop at the record's end.
void PutCounted(Bytes& record, std::size_t offset, std::uint8_t lengthByte, char fill) {
    record[offset] = lengthByte;
    for (std::size_t i = offset + 1; i < record.size() && i <= offset + lengthByte; ++i) {
        record[i] = static_cast<std::uint8_t>(fill);
    }
}

TEST(NodeConfigRecord, FieldsAtLengthZeroAnd255) {
    Bytes record(kNodeConfigRecordSize, 0xEE);
    PutCounted(record, 174, 0, 'S');
    PutCounted(record, 723, 255, 'U');
    NodeConfigRecord config = DecodeNodeConfig(record.data());
    EXPECT_EQ(S(config.StatsDir), "");
    EXPECT_EQ(S(config.UploadDir), std::string(255, 'U'));

    PutCounted(record, 174, 255, 'S');  // bytes 174 to 429
    PutCounted(record, 723, 1, 'U');
    config = DecodeNodeConfig(record.data());
    EXPECT_EQ(S(config.StatsDir), std::string(255, 'S'));
    EXPECT_EQ(S(config.UploadDir), "U");
}

TEST(NodeConfigRecord, ReadsOnlyItsTwoFields) {
    Bytes record(kNodeConfigRecordSize, 0);
    std::string stats = "C:\\BBS\\STATS", uploads = "D:\\LOGS";
    record[174] = static_cast<std::uint8_t>(stats.size());
    std::copy(stats.begin(), stats.end(), record.begin() + 175);
    record[723] = static_cast<std::uint8_t>(uploads.size());
    std::copy(uploads.begin(), uploads.end(), record.begin() + 724);
    record[175 + stats.size()] = 'X';  // the byte after a field is not part of it
    NodeConfigRecord config = DecodeNodeConfig(record.data());
    EXPECT_EQ(S(config.StatsDir), stats);
    EXPECT_EQ(S(config.UploadDir), uploads);
}

TEST(UploadRecord, PathLengthsUpToAndPastTheField) {
    struct Case {
        std::uint8_t lengthByte;
        std::size_t expectedChars;
    };
    // The path field holds 60 characters; a larger length byte reaches into the date and
    // beyond, but never past the 151-byte record (150 characters after the length byte).
    for (Case c :
         {Case{0, 0}, Case{1, 1}, Case{60, 60}, Case{61, 61}, Case{150, 150}, Case{151, 150}, Case{255, 150}}) {
        Bytes record(kUploadRecordSize, 'P');
        record[0] = c.lengthByte;
        UploadRecord upload = DecodeUploadRecord(record.data());
        EXPECT_EQ(Length(upload.UploadPath), static_cast<int>(c.expectedChars)) << int(c.lengthByte);
        EXPECT_EQ(S(upload.UploadPath), std::string(c.expectedChars, 'P')) << int(c.lengthByte);
    }
}

TEST(UploadRecord, DateTakesAtMostEightCharacters) {
    for (int lengthByte : {0, 7, 8, 9, 89, 255}) {
        Bytes record(kUploadRecordSize, 0);
        record[0] = 3;
        record[1] = 'A';
        record[2] = 'B';
        record[3] = 'C';
        record[61] = static_cast<std::uint8_t>(lengthByte);
        std::string date = "03-05-97XYZ";
        std::copy(date.begin(), date.end(), record.begin() + 62);
        UploadRecord upload = DecodeUploadRecord(record.data());
        EXPECT_EQ(S(upload.UploadPath), "ABC");
        EXPECT_EQ(upload.UploadDateLength, lengthByte);
        std::size_t kept = static_cast<std::size_t>(lengthByte < 8 ? lengthByte : 8);
        EXPECT_EQ(S(upload.UploadDate), date.substr(0, kept)) << lengthByte;
    }
}

TEST(UploadRecord, OnlyAnEightCharacterDateEqualToTheStampIsToday) {
    const ShortText stamp("03-05-97");
    struct Case {
        std::string chars;
        int lengthByte;
        bool today;
    };
    const Case cases[] = {
        {"03-05-97", 8, true}, {"03-05-97", 9, false},  // same first eight, longer field
        {"03-05-9", 7, false}, {"03/05/97", 8, false}, {"03-05-1997", 10, false},
        {"3-5-97", 6, false},  {"03-05-98", 8, false}, {"", 0, false},
    };
    for (const Case& c : cases) {
        Bytes record = EncodeUploadRecord("C:\\F\\A.ZIP", ShortText(c.chars), -1, c.lengthByte);
        ASSERT_EQ(record.size(), kUploadRecordSize);
        EXPECT_EQ(IsTodaysUpload(DecodeUploadRecord(record.data()), stamp), c.today) << c.chars << "/" << c.lengthByte;
    }
}

// The log's reader decodes every one of today's records into the one record it keeps: each
// decoding gives that record's path and date alone, whatever the one before left behind.
TEST(UploadRecord, OneRecordDecodedIntoAgainHoldsOnlyTheLast) {
    struct Case {
        std::string path;
        std::string date;
        int lengthByte;
    };
    const Case cases[] = {
        {std::string(60, 'L'), "12-31-99", 8},   {"C:\\A.ZIP", "1-1-99", 6},   {"", "", 0},
        {"C:\\FILES\\B.ZIP", "01-02-03XYZ", 11}, {"C:\\C.ZIP", "01-02-03", 8},
    };
    UploadRecord reused;
    for (const Case& c : cases) {
        Bytes record = EncodeUploadRecord(ShortText(c.path), ShortText(c.date), -1, c.lengthByte);
        DecodeUploadRecordInto(record.data(), reused);
        EXPECT_EQ(S(reused.UploadPath), c.path);
        EXPECT_EQ(S(reused.UploadDate), c.date.substr(0, 8)) << c.path;
        EXPECT_EQ(reused.UploadDateLength, c.lengthByte) << c.path;
        EXPECT_EQ(IsTodaysUpload(reused, "01-02-03"), c.date == "01-02-03") << c.path;
    }
}

// Little-endian counters at their signed extremes.
TEST(NodeStatsRecord, CountersKeepTheirSign) {
    struct Case {
        std::uint8_t b16[2];
        std::uint8_t b32[4];
        std::int16_t v16;
        std::int32_t v32;
    };
    const Case cases[] = {
        {{0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}, -1, -1},
        {{0x00, 0x80}, {0x00, 0x00, 0x00, 0x80}, INT16_MIN, INT32_MIN},
        {{0xFF, 0x7F}, {0xFF, 0xFF, 0xFF, 0x7F}, INT16_MAX, INT32_MAX},
        {{0x34, 0x12}, {0x78, 0x56, 0x34, 0x12}, 0x1234, 0x12345678},
        {{0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}, 0, 0},
    };
    for (const Case& c : cases) {
        Bytes record(kNodeStatsRecordSize, 0xA5);  // every byte not read is noise
        for (std::size_t at : {16u, 36u, 138u}) {
            record[at] = c.b16[0];
            record[at + 1] = c.b16[1];
        }
        for (std::size_t at : {22u, 144u}) {
            for (std::size_t i = 0; i < 4; ++i) record[at + i] = c.b32[i];
        }
        NodeStatsRecord stats = DecodeNodeStats(record.data());
        EXPECT_EQ(stats.TodayFilesUp, c.v16);
        EXPECT_EQ(stats.TodayBytesUp, c.v32);
        EXPECT_EQ(stats.TodayCps, c.v16);
        EXPECT_EQ(stats.RecordFilesUp, c.v16);
        EXPECT_EQ(stats.RecordBytesUp, c.v32);
    }
}

TEST(NodeStatsRecord, EachCounterHasItsOwnOffset) {
    Bytes record(kNodeStatsRecordSize, 0);
    record[16] = 1;
    record[22] = 2;
    record[36] = 3;
    record[138] = 4;
    record[144] = 5;
    record[349] = 0xFF;  // the last byte of the record, read by no field
    NodeStatsRecord stats = DecodeNodeStats(record.data());
    EXPECT_EQ(stats.TodayFilesUp, 1);
    EXPECT_EQ(stats.TodayBytesUp, 2);
    EXPECT_EQ(stats.TodayCps, 3);
    EXPECT_EQ(stats.RecordFilesUp, 4);
    EXPECT_EQ(stats.RecordBytesUp, 5);
}

// The fixtures and the sample host write records with these encoders: they must put the
// fields where the host does, or every end-to-end run would agree with a wrong layout.
TEST(RecordEncoders, WriteTheHostsOffsets) {
    NodeConfigRecord config;
    config.StatsDir = "ST";
    config.UploadDir = "UPL";
    Bytes c = EncodeNodeConfig(config);
    ASSERT_EQ(c.size(), kNodeConfigRecordSize);
    EXPECT_EQ(c[174], 2);
    EXPECT_EQ(std::string(c.begin() + 175, c.begin() + 177), "ST");
    EXPECT_EQ(c[723], 3);
    EXPECT_EQ(std::string(c.begin() + 724, c.begin() + 727), "UPL");

    Bytes u = EncodeUploadRecord("\\A", "01-02-03");
    ASSERT_EQ(u.size(), kUploadRecordSize);
    EXPECT_EQ(u[0], 2);
    EXPECT_EQ(std::string(u.begin() + 1, u.begin() + 3), "\\A");
    EXPECT_EQ(u[61], 8);
    EXPECT_EQ(std::string(u.begin() + 62, u.begin() + 70), "01-02-03");

    NodeStatsRecord stats;
    stats.TodayFilesUp = -2;
    stats.TodayBytesUp = 0x01020304;
    stats.TodayCps = 0x0506;
    stats.RecordFilesUp = 0x0708;
    stats.RecordBytesUp = INT32_MIN;
    Bytes s = EncodeNodeStats(stats);
    ASSERT_EQ(s.size(), kNodeStatsRecordSize);
    EXPECT_EQ(Bytes(s.begin() + 16, s.begin() + 18), (Bytes{0xFE, 0xFF}));
    EXPECT_EQ(Bytes(s.begin() + 22, s.begin() + 26), (Bytes{0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(Bytes(s.begin() + 36, s.begin() + 38), (Bytes{0x06, 0x05}));
    EXPECT_EQ(Bytes(s.begin() + 138, s.begin() + 140), (Bytes{0x08, 0x07}));
    EXPECT_EQ(Bytes(s.begin() + 144, s.begin() + 148), (Bytes{0x00, 0x00, 0x00, 0x80}));
}

}  // namespace
