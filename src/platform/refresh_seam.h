// What glimlist-refresh alone asks of the machine, beside the shared seam of platform.h:
// its report, the glimlist it starts, the stop it is asked for, the lock and staging folder
// of a bulletin, and the watch on the upload log's folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace os {

// Writes a line of the refresh's own report on standard error, with this system's line end,
// as ReportText shows it.
void ReportLine(std::string_view line);

// The line as the report shows it: each control character (C0, DEL, and C1 as UTF-8 writes
// it) that a name from the host's files brings is a '?', so none reaches a terminal.
std::string ReportText(std::string_view line);

// A program started by this one; handle is the system's process handle or id, -1 when none.
struct Process {
    std::intptr_t handle = -1;
    std::intptr_t job = -1;  // on Windows the job that ends it with this program
    std::string reason;      // the system's words for the last failure, for the report
};

// The program file named name (".exe" added on Windows) in the folder of the running program.
std::string ProgramBeside(std::string_view name);

// Starts the program with the words, sharing this one's environment, console and standard
// output and error; it ends when this program ends, even by SIGKILL.
std::uint16_t StartProgram(const std::string& program, const std::vector<std::string>& words, Process& process);

// Waits for the program to end and gives its exit code (128 + the signal's number when a
// signal ended it). A stop asked for meanwhile is passed on to it, then waited for.
std::uint16_t WaitForProgram(Process& process, int& exitCode);

// Puts Ctrl-C, Ctrl-Break, SIGINT, SIGQUIT, SIGTERM, SIGHUP and closing the console under the
// refresh's control: they no longer end it, they ask it to stop (StopAsked). Call once, first.
void StartStopHandling();

// True once the sysop or the system has asked the refresh to stop.
bool StopAsked();

// The signal that asked the refresh to stop (0 when none): SIGINT 2, SIGQUIT 3, SIGTERM 15,
// SIGHUP 1; on Windows Ctrl-C and Ctrl-Break count as SIGINT, closing the console, log-off
// and shut-down as SIGHUP.
int StopSignal();

// The system's own words for a DOS error number (as its reason for the nearest system code).
std::string ReasonOfDosError(std::uint16_t error);

// The end of every staging folder's name, which no bulletin and none of its folders may have.
inline constexpr std::string_view kStagingSuffix = ".$$$";

// How many characters the name glimlist is given for the staging bulletin adds at most to the
// name of the shown bulletin's folder: a staging folder (8 characters and ".$$$") and "\NEW".
inline constexpr std::size_t kStagingNameLength = 16;

// The folder part of a DOS name, up to its last backslash, slash or drive colon ("" for none):
// where the shown bulletin's staging folder goes.
inline std::string FolderPart(std::string_view dosName) {
    std::size_t last = dosName.find_last_of("\\/:");
    return last == std::string_view::npos ? std::string() : std::string(dosName.substr(0, last + 1));
}

// One bulletin while it is refreshed: the lock held for it, the staging folder made for it
// beside it and the bulletin glimlist made in that folder.
struct Staging {
    std::intptr_t lock = -1;    // the lock file, held open and locked
    std::string lockPath;       // the lock file's name on this system
    std::intptr_t folder = -1;  // the staging folder, held open from its creation
    std::intptr_t passed = -1;  // where a system needs it, the folder open once more for glimlist
    std::string folderPath;     // the staging folder's name on this system
    std::intptr_t handle = -1;  // the bulletin glimlist made, held open once looked at
    std::string path;           // the bulletin's name in the staging folder, on this system
    std::string forProgram;     // the name glimlist is given to make it under
    std::string reason;         // the system's words for the last failure, for the report
};

// The names below are found through the resolver given: glimlist-refresh makes one for each
// refresh, so that it sees the disk as it is then. A failure leaves its reason in the staging.

// Takes the lock of one bulletin (the lock file named lockDos, created when missing, one that
// may only be read serves too), waiting while another refresh of the same bulletin holds it,
// and taking it again as long as its name no longer leads to the file locked.
std::uint16_t LockBulletin(NameResolver& names, std::string_view lockDos, Staging& staging);

// Makes sure the lock is still the one the lock file's name leads to, and takes the lock
// again (waiting as LockBulletin waits) when that file was removed or replaced meanwhile.
std::uint16_t KeepLock(Staging& staging);

// 5 when the shown bulletin (the file a link there leads to) is there and this user may not
// write it, or it carries no write permission at all, as glimlist would refuse it (150 where
// its file system is read-only); else 0.
std::uint16_t CheckShownWritable(NameResolver& names, std::string_view shownDos, Staging& staging);

// Removes the staging folders that refreshes ended by force left beside the shown bulletin,
// then makes one of this refresh's own there, exclusively, under a random name, that only
// this user may enter, and holds it open: its bulletin name goes to glimlist (forProgram).
std::uint16_t CreateStaging(NameResolver& names, std::string_view shownDos, Staging& staging);

// The bulletin as glimlist left it in the staging folder.
struct StagedBulletin {
    // Whether it is an ordinary file of this user (no link, no other file linked in its
    // place), or glimlist made none.
    bool ours = false;
    // Its length: 0 when glimlist made none.
    std::uint64_t size = 0;
    // Its last bytes, as many as asked for at most.
    std::string tail;
};

// What glimlist left in the staging folder, with its last tailSize bytes.
std::uint16_t InspectStaging(Staging& staging, std::size_t tailSize, StagedBulletin& found);

// Puts the bulletin in place of the shown one (of the file a link there points to), on the
// same file system, with the shown one's permission bits and, where allowed, its group; a
// group that could not be kept is named in note.
std::uint16_t PublishStaging(NameResolver& names, Staging& staging, std::string_view shownDos, std::string& note);

// Removes the staging folder with what is left in it, and lets it go.
void DiscardStaging(Staging& staging);

// Lets the bulletin's lock go.
void UnlockBulletin(Staging& staging);

// A watch on the folder of one file, for the host's writes to it, and on the folder above, for
// that folder's removal, renaming or replacing; while the folder is missing, a watch on the
// nearest folder above that is there, for its making.
struct Watch {
    std::intptr_t handle = -1;  // -1 when nothing can be watched: then polled
    std::intptr_t above = -1;   // the folder above, where that takes a watch of its own
    std::string folder;         // the folder that holds the file, as named on disk
    std::string watched;        // the folder watched: that one, or the one above it that is there
    std::string identity;       // which folder that is: another made or moved there has another
    bool stale = false;         // what is watched may be gone: to be set up again
};

// What a wait for a change ended with.
enum class WatchEvent { Changed, Quiet, Stop };

// Starts watching the folder that holds the file named dosName.
std::uint16_t StartWatch(NameResolver& names, std::string_view dosName, Watch& watch);

// Waits until something changed in the watched folder (Changed), timeoutMs passed (Quiet) or
// a stop was asked for (Stop).
WatchEvent WaitForChange(Watch& watch, int timeoutMs);

// Sets the watch up again when the folder of the file named dosName is no longer the one
// watched (removed, made anew, renamed or replaced) or could not be watched before; gives true
// when it did so for another folder, or could not, with error 0 or, when nothing can be
// watched now, the error number.
bool FollowWatch(NameResolver& names, std::string_view dosName, Watch& watch, std::uint16_t& error);

// Stops the watch.
void EndWatch(Watch& watch);

// How this user stands to one of the host's files, as glimlist's open of it judges.
struct HostFileAccess {
    bool exists = false;       // the name leads to something
    bool unreachable = false;  // a folder on the way may not be searched: whether it is there is unknown
    bool ordinary = false;     // an ordinary file, not a directory, FIFO or device
    bool readOnly = false;     // read-only for everyone (no write permission bit at all)
    bool appendOnly = false;   // it may only be appended to (chattr +a)
    bool mayRead = false;      // this user may read it
    bool mayWrite = false;     // and write it (on a read-only medium, as if it might)
};

// What this user may do with the host's file named dosName.
HostFileAccess AccessToHostFile(NameResolver& names, std::string_view dosName);

// A text that changes whenever the host writes to, replaces or removes the file ("" when it
// is missing).
std::string FileStateOf(NameResolver& names, std::string_view dosName);

// Milliseconds from now to the next local midnight.
std::int64_t MillisecondsToMidnight();

// A clock for measuring waits: milliseconds since some fixed moment, never going back.
std::int64_t SteadyMilliseconds();

}  // namespace os
