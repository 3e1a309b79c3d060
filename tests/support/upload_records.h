// Upload records one at a time, as the plain reading of the log's layout gives them: the
// oracle the log's reader is held to, and the naive peer's own reading.
#pragma once

#include <cstdint>

#include "host/records.h"
#include "text/short_text.h"

// The path and date of a 151-byte upload record, as a fresh value.
UploadRecord DecodeUploadRecord(const std::uint8_t* record);

// True when the record is dated today: its date's length byte is the stamp's length, the
// stamp is no longer than the eight characters read, and those characters are the stamp.
bool IsTodaysUpload(const UploadRecord& record, const ShortText& todayStamp);
