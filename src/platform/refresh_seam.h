// What glimlist-refresh alone asks of the machine, beside the shared seam of platform.h:
// its report, the glimlist it starts, the stop it is asked for, the lock and staging folder
// of a bulletin, and the watch on the upload log's folder, as primitives for its own rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace os {

// Writes a line of the refresh's own report on standard error, with this system's line end,
// as ReportText shows it.
void ReportLine(std::string_view line);

// From now on each report line begins with the local date and time ("2027-01-03 23:55:01 "),
// unless standard error goes to systemd's journal, which times each line itself (the stream
// JOURNAL_STREAM names). For --watch, whose lines come over days.
void TimeReportLines();

// The line as the report shows it: each control character (C0, DEL, a C1 byte 0x80-0x9F, and
// a UTF-8 character that holds one) that a name from the host's files brings is a '?', so none
// reaches a terminal of UTF-8 or of 8-bit characters.
std::string ReportText(std::string_view line);

// A program started by this one; handle is the system's process handle or id, -1 when none.
struct Process {
    std::intptr_t handle = -1;
    std::intptr_t job = -1;  // on Windows the job that ends it with this program
    std::string reason;      // the system's words for the last failure, for the report
    bool again = false;      // the start failed for a fault of the moment, which another may get past
};

// The program file named name (".exe" added on Windows) in the folder of the running program.
std::string ProgramBeside(std::string_view name);

// Starts the program with the words, sharing this one's environment, console and standard
// output and error; it ends when this program ends, even by SIGKILL. A failure that another
// start may get past (Wine's ERROR_INTERNAL_ERROR, when the new process died setting up its
// address space under load) sets again.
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

// ---- The lock, the staging folder and the shown bulletin: primitives by the names this
// system gives them (ResolveName's), the rules of their use being the refresh's own. A failure
// gives a DOS error number and leaves the system's words in reason.

// The folder that holds the file or folder named path on this system; path itself at the top.
std::string NativeFolderOf(const std::string& path);

// The name of the entry name in the folder dir, as ResolveName gives folders ("" for here).
std::string NativeNameIn(const std::string& dir, std::string_view name);

// Opens the lock file named path for its lock, creating it when missing, never through a link:
// for reading where it may not be written (a lock on it holds all the same), kept from being
// removed or renamed while open where the system can. Anything but an ordinary file is left
// closed, with ordinary false.
std::uint16_t OpenLockFile(const std::string& path, std::intptr_t& handle, bool& ordinary, std::string& reason);

// What one try for a lock gave.
enum class LockTry { Taken, Busy, Failed };

// Tries once, without waiting, for the exclusive lock of the file open as handle.
LockTry TryLockFile(std::intptr_t handle, std::uint16_t& error, std::string& reason);

// Which process holds a lock on the file open as handle, in the sysop's words ("process 42
// (glimlist-refres)"), or "" where the system cannot tell.
std::string LockHolder(std::intptr_t handle);

// True when the name still leads, not through a link, to the ordinary file (or, with folder,
// the folder) open as handle.
bool StillLeadsTo(const std::string& path, std::intptr_t handle, bool folder);

// Closes the file or folder open as handle; it is -1 afterwards.
void CloseHandleOf(std::intptr_t& handle);

// Waits timeoutMs, or less when a stop is asked for meanwhile; false after a stop.
bool PauseUnlessStopped(int timeoutMs);

// Fills the bytes with random numbers from the system (or, where it gives none, from the
// process and the clock, which an exclusive making of what they name keeps just as safe).
void RandomBytes(unsigned char* bytes, std::size_t size);

// A folder held open by this refresh while it works in it or removes it.
struct HeldFolder {
    std::intptr_t handle = -1;  // the folder itself: on POSIX flocked while in use, on Windows
                                // open without delete sharing, so that nobody renames it
    std::intptr_t passed = -1;  // where a system needs it, the folder open once more for glimlist
    std::intptr_t parent = -1;  // where a system needs it, the folder that holds it
    std::string path;           // its name on this system
    std::string name;           // its own name in its parent
};

// What making a folder under a name gave.
enum class Making { Made, Taken, Failed };

// Makes the folder named name in dir, exclusively, that this user alone may enter (0700, or a
// DACL for this user and the system) and holds it (Making::Made); Taken, with nothing made,
// when the name was there or the folder was taken away at once.
Making MakePrivateFolder(const std::string& dir, const std::string& name, HeldFolder& folder, std::uint16_t& error,
                         std::string& reason);

// The name glimlist is given for the file inside of the held folder: one that leads through
// the folder held, not its name, where the system can (dosFolder + the folder's name + inside
// where it cannot).
std::uint16_t NameForProgram(const HeldFolder& folder, std::string_view dosFolder, std::string_view inside,
                             std::string& name, std::string& reason);

// Whether the name NameForProgram gives holds the shown bulletin's folder, and so must fit a
// DOS name with it.
bool ProgramNameHoldsFolder();

// Creates the empty file inside of the held folder, exclusively, for this user alone (0600).
std::uint16_t CreatePrivateFile(const HeldFolder& folder, std::string_view inside, std::string& reason);

// What a file or folder is, as far as the refresh judges it.
struct EntryFacts {
    bool exists = false;
    bool ordinary = false;      // an ordinary file (on Windows: no folder, as its attributes say)
    bool folder = false;        // a folder, not reached through a link
    bool link = false;          // a link (or, on Windows, a reparse point)
    bool ours = false;          // owned by this user
    bool readOnly = false;      // no one may write it (no write permission bit, the read-only attribute)
    int mode = -1;              // its permission bits, -1 where the system has none
    std::uint32_t links = 1;    // its number of names
    std::uint64_t size = 0;     // its length
    std::string owner;          // its owner as the system names it (a user number; a SID), "" unsaid
    std::string group;          // its group's name, "" where the system has none
    std::int64_t groupId = -1;  // its group, -1 where the system has none
};

// The entries of the folder named dir, by name ("." and ".." left out); empty when it cannot
// be listed.
std::vector<std::string> ListFolder(const std::string& dir);

// What the entry named name in dir is, not following a link there.
EntryFacts FactsOfEntry(const std::string& dir, std::string_view name);

// Opens the folder named name in dir, never through a link, and holds it as MakePrivateFolder
// does, with its facts; false when it cannot be, or when another process holds it (inUse).
bool HoldFolder(const std::string& dir, std::string_view name, HeldFolder& folder, EntryFacts& facts, bool& inUse);

// The entries of the held folder, each with its facts.
std::vector<std::pair<std::string, EntryFacts>> ListHeldFolder(const HeldFolder& folder);

// Removes the file named name in the held folder.
void RemoveInFolder(const HeldFolder& folder, std::string_view name);

// Removes the held folder, empty by now, only when its name still leads to it, and lets it go.
void RemoveHeldFolder(HeldFolder& folder);

// Lets the held folder go, leaving it.
inline void ReleaseFolder(HeldFolder& folder) {
    CloseHandleOf(folder.passed);
    CloseHandleOf(folder.handle);
    CloseHandleOf(folder.parent);
}

// Opens the file named name in the held folder for reading, never through a link (found.link
// then), with its facts; a missing one gives 0 with found.exists false.
std::uint16_t OpenInFolder(const HeldFolder& folder, std::string_view name, std::intptr_t& handle, EntryFacts& found,
                           std::string& reason);

// Reads the bytes of the open file from offset on, as many as bytes holds (fewer at its end).
std::uint16_t ReadAt(std::intptr_t handle, std::uint64_t offset, std::string& bytes, std::string& reason);

// The facts of the file the name leads to, following links (exists false when there is none).
EntryFacts FactsOfFile(const std::string& path);

// What a link is, for the rule on which links are followed.
struct LinkFacts {
    bool link = false;             // the name is a link; the rest holds only then
    bool byAdministrator = false;  // made by root
    bool byThisUser = false;       // made by this user
    bool byFolderOwner = false;    // made by the owner of the folder that holds it
    std::string owner;             // its owner as the system names it (a user number; a SID)
    std::string target;            // where it leads, as a name on this system
};

// What the name is, when it is a link (a link on Windows is never followed: link stays false).
std::uint16_t LinkAt(const std::string& path, LinkFacts& facts, std::string& reason);

// 0 when this user may write the file named path (150 on a read-only medium).
std::uint16_t MayWrite(const std::string& path, std::string& reason);

// The permission bits a new file of this user gets (-1 where the system has none).
int NewFileMode();

// Gives the open file the permission bits mode (none where -1) and the group groupId (none
// where -1); groupKept is false when this user may not give it that group.
std::uint16_t SetModeAndGroup(std::intptr_t handle, int mode, std::int64_t groupId, bool& groupKept,
                              std::string& reason);

// Puts the file named name in the held folder (open as handle, which is let go) in place of the
// file named target, on the same file system, durably.
std::uint16_t ReplaceWith(const HeldFolder& folder, std::string_view name, std::intptr_t& handle,
                          const std::string& target, std::string& reason);

// ---- The watch on the upload log's folder: primitives, the rules of their use (which folder
// is watched, what is news) being the refresh's own.

// A watch on a folder, for the host's writes to its files or for folders made in it, and on
// the folder above it, for that folder's removal, renaming or replacing.
struct Watch {
    std::intptr_t handle = -1;  // -1 when nothing is watched: then polled
    std::intptr_t above = -1;   // the folder above, where that takes a watch of its own
    std::string folder;         // the folder that holds the file, as named on disk
    std::string watched;        // the folder watched: that one, or the one above it that is there
    std::string identity;       // which folder that is: another made or moved there has another
    bool stale = false;         // something changed above: to be looked at again
    bool gone = false;          // the watched folder was removed or moved: to be set up again
    bool overflowed = false;    // the system lost events: to be set up again
};

// What a wait for a change ended with.
enum class WatchEvent { Changed, Quiet, Stop };

// Which folder the name leads to (another one made or moved in its place has another); ""
// when it leads to no folder.
std::string FolderIdentity(const std::string& folder);

// Watches the folder (for its files' changes with files, else for folders made in it) and,
// where above is not "", the folder above for folders made, removed or renamed in it.
std::uint16_t WatchFolder(const std::string& folder, bool files, const std::string& above, Watch& watch);

// Waits until something changed in the watched folders (Changed), timeoutMs passed (Quiet)
// or a stop was asked for (Stop); notes in the watch what the system said beyond a change.
WatchEvent WaitForChange(Watch& watch, int timeoutMs);

// Stops the watch.
void EndWatch(Watch& watch);

// A text that changes whenever the host writes to, replaces or removes the file ("" when it
// is missing).
std::string FileStateOf(NameResolver& names, std::string_view dosName);

// Milliseconds from now to the next local midnight.
std::int64_t MillisecondsToMidnight();

// A clock for measuring waits: milliseconds since some fixed moment, never going back.
std::int64_t SteadyMilliseconds();

}  // namespace os
