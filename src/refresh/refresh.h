// One refresh of a node's shown bulletin: glimlist makes it in a staging folder of its own,
// and only a complete bulletin made by this run takes the shown one's place.
#pragma once

#include <cstdint>
#include <string>

// What a refresh is told: the three words glimlist takes, and the glimlist to run.
struct RefreshJob {
    std::string node;
    std::string shown;  // the shown bulletin's DOS name, at most 75 characters
    std::string header;
    std::string program;  // the glimlist beside glimlist-refresh
    std::string unit;     // the systemd unit that runs it (--unit), "" when run by hand
};

// "error n: reason" for a report: the reason given, or the system's words for DOS error n.
std::string ErrorText(std::uint16_t error, const std::string& reason = {});

// The file a DOS name stands for on this system, found on the disk as it is now: for reports.
std::string NameOnDisk(const std::string& dosName);

// The name of the lock file that makes two refreshes of one bulletin take turns.
std::string LockNameOf(const std::string& shown);

// Why glimlist-refresh cannot stage the shown bulletin beside itself ("" when it can): a name
// that is, as Windows takes it, another bulletin's lock or staging name, or one too long.
std::string StagingProblem(const std::string& shown);

// Refreshes the bulletin once and gives the exit status: glimlist's, 5 when the shown bulletin
// may not be written (150 on a read-only file system), 128 + the signal after a stop, or 1
// when glimlist ended with 0 and the bulletin still could not be put in place.
int RefreshBulletin(const RefreshJob& job);
