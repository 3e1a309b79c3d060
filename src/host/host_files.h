// Reading the host's three files: the node's configuration record, the upload log and the
// node's statistics record. The host owns them; glimlist only reads them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/records.h"
#include "platform/platform.h"
#include "text/short_text.h"

// The upload log while it is read: large reads walked in memory, the size measured again
// only when the reader reaches the end it knew of or a read finds less than a record.
struct UploadLog {
    os::File file;
    std::vector<std::uint8_t> buffer;
    std::size_t area = 0;         // where reads land in buffer: page-aligned, after room for a record
    std::size_t begin = 0;        // next unread byte in buffer
    std::size_t end = 0;          // one past the last byte held in buffer
    std::uint64_t position = 0;   // offset of the next record in the log
    std::uint64_t knownSize = 0;  // the log's size when last measured
    std::uint64_t reads = 0;      // reads made of the log: each record came in by the last one
    UploadRecord today;           // the last of today's records handed over, decoded in place
};

// Which step of reading a host file failed: none, SYSTEM's look-up, the open, the read of the
// whole record, the close.
enum class HostStep { None, NoSystem, Open, Read, Close };

// The node's configuration as far as it could be read: the record, or the failed step.
struct NodeConfigLookup {
    HostStep failed = HostStep::None;
    std::uint16_t error = 0;  // the failed step's error number (none for NoSystem)
    ShortText file;           // the configuration file's DOS name, once SYSTEM is known
    NodeConfigRecord config;  // when no step failed
};

// Config.<NodeId> in the SYSTEM directory, read as glimlist reads it, without ending the run:
// for glimlist and for the programs that find the node's files as glimlist does.
NodeConfigLookup LookUpNodeConfig(os::NameResolver& names, const ShortText& nodeId);

// UploadDir and StatsDir of the node, from Config.<NodeId> in the SYSTEM directory; a
// missing SYSTEM or a failing file ends the run.
NodeConfigRecord ReadNodeConfig(os::NameResolver& names, const ShortText& nodeId);

// The upload log's DOS name: UploadDir, then "\Upload.dat".
ShortText UploadLogFile(const ShortText& uploadDir);

// Opens UploadDir\Upload.dat; false when it cannot be opened, for whatever reason.
bool OpenUploadLog(os::NameResolver& names, UploadLog& log, const ShortText& uploadDir);

// The next of today's records (its date field exactly the stamp), the others passed over in
// the read buffer without being decoded; nullptr at the end of the log (which includes
// records the host appended meanwhile, and comes early when the host cut the log
// meanwhile). The record is the log's own and holds until the next call. A read failure or
// a partial last record ends the run.
const UploadRecord* NextTodaysUpload(UploadLog& log, const ShortText& todayStamp);

// True when the uploaded file (or any entry the path names, wildcards included) is on disk.
// A file the host made before logging it is found, though its folder was read before: the
// resolver looks at a folder again after each new read of the log.
bool UploadFilePresent(os::NameResolver& names, const UploadLog& log, const ShortText& uploadPath);

// Closes the upload log; a failing close ends the run.
void CloseUploadLog(UploadLog& log);

// The five counters of Bbs<NodeId>.Dat in StatsDir; a failing file ends the run.
NodeStatsRecord ReadNodeStats(os::NameResolver& names, const ShortText& statsDir, const ShortText& nodeId);
