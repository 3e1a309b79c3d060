// The log's records read one by one, the plain way, from the record layout alone.
#include "upload_records.h"

#include <string_view>

UploadRecord DecodeUploadRecord(const std::uint8_t* record) {
    UploadRecord upload;
    DecodeUploadRecordInto(record, upload);
    return upload;
}

bool IsTodaysUpload(const UploadRecord& record, const ShortText& todayStamp) {
    if (record.UploadDateLength != todayStamp.length || todayStamp.length > kUploadDateCharsRead) return false;
    return View(record.UploadDate).substr(0, todayStamp.length) == View(todayStamp);
}
