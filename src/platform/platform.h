// The operating-system seam: everything glimlist asks of the machine, as free functions.
// One source per operating system and job implements it; nothing above this header includes an
// OS header. Names handed in are the host's DOS names (backslashes, drive letters, any
// case); each function cuts them to 79 characters and at a NUL byte, maps the drive letter
// through GLIMLIST_DRIVE_<X> and finds the file the way the host would have meant it.
// Every file function yields an error number in the host's DOS numbering, 0 for success.
// The file calls that take a name find it through one resolver kept for the whole run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/dos_errors.h"

namespace os {

// An open file; handle is the system's descriptor or handle, -1 when closed.
struct File {
    std::intptr_t handle = -1;
};

// The command line as the system hands it over: one text to split, or ready-made words.
struct CommandLine {
    bool isText = false;
    std::string text;
    std::vector<std::string> words;
};

// The local calendar date.
struct LocalDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

// One directory as the name resolver read it.
struct DirectoryListing {
    bool readable = false;
    std::vector<std::string> names;                               // in byte order
    std::unordered_set<std::string> exact;                        // every name as it stands
    std::unordered_map<std::string, std::string> smallestByFold;  // folded name -> smallest entry
};

// Finds the host's DOS names on this system, and owns what it has read of the disk to do so:
// each directory is listed once for as long as the object lives. glimlist keeps one for its
// run; a program that runs for days makes a new one for each pass, so that it sees the disk
// as it is now. On systems whose names are case-blind already it holds nothing.
struct NameResolver {
    std::unordered_map<std::string, DirectoryListing> listings;  // key: resolved directory
    std::unordered_map<std::string, std::string> resolvedDirs;   // key: directory as spelled
};

// A DOS name as this system spells it: the folder that should hold it and the full name.
struct NativeName {
    std::string dir;
    std::string path;
};

// The words the sysop typed after the program name, or the raw text on systems that give one.
CommandLine CommandLineOf(int argc, char** argv);

// Opens the console on standard output, decides whether it is a device (unbuffered) or
// redirected (buffered), and puts user-break handling in force. Call once, first.
void StartConsole();

// Passes bytes to the console: at once on a device, into the buffer otherwise.
std::uint16_t ConsoleWrite(std::string_view bytes);

// Writes out whatever the console holds in its buffer.
std::uint16_t ConsoleFlush();

// Writes bytes straight to standard output, bypassing the console buffer.
std::uint16_t ConsoleWriteDirect(std::string_view bytes);

// Ends the process with the exit code; does not flush anything.
[[noreturn]] void EndProcess(std::uint8_t code);

// The value of the first environment entry named exactly name (byte for byte), "" if none.
std::string EnvironmentValue(std::string_view name);

// Today's local date, as the system's clock and time zone give it.
LocalDate Today();

// Where the DOS name is on this system: the drive letter mapped, and each component found
// exactly as written when it exists, else the entry equal to it ignoring ASCII case.
NativeName ResolveName(NameResolver& names, std::string_view dosName);

// True when the directory search finds any entry (of any kind) matching the path, which may
// hold the DOS wildcards ? and * in its last component; found through the resolver given.
bool EntryPresent(NameResolver& names, std::string_view dosPattern);

// Tells the resolver that a file of that name has just been created, so that later
// look-ups in its folder find it.
void NoteCreated(NameResolver& names, const NativeName& created);

// Opens one of the host's record files the way the host's own tools do: asking for read and
// write access (a read-only file gives 5), though glimlist never writes to it. Anything but an
// ordinary file (a directory, FIFO or device) gives 5 at once, without waiting on it.
std::uint16_t OpenHostFile(std::string_view dosName, File& file);

// Opens an ordinary file for reading only (a directory, FIFO or device that is no ordinary
// file gives 5 at once, without waiting on it).
std::uint16_t OpenForReading(std::string_view dosName, File& file);

// Creates the file, or empties an existing one of that name (found ignoring case), for writing;
// a name that is a directory, FIFO or device gives 5 at once, without waiting on it.
std::uint16_t CreateForWriting(std::string_view dosName, File& file);

// Reads up to size bytes; fewer come back only at the end of the file.
std::uint16_t ReadFromFile(File& file, void* buffer, std::size_t size, std::size_t& got);

// The file's present size in bytes, as far as the host has written it.
std::uint16_t MeasureFileSize(File& file, std::uint64_t& size);

// Writes all size bytes; a write that stores fewer gives 101.
std::uint16_t WriteToFile(File& file, const void* data, std::size_t size);

// Closes the file; the handle is closed afterwards whatever the outcome.
std::uint16_t CloseOpenFile(File& file);

// EntryPresent through the resolver that glimlist's file calls share for the run.
bool EntryPresent(std::string_view dosPattern);

// ---- glimlist-refresh: putting a bulletin in place on a live host ------------------------

// Writes a line of the refresh's own report on standard error, with this system's line end.
void ReportLine(std::string_view line);

// A program started by this one; handle is the system's process handle or id, -1 when none.
struct Process {
    std::intptr_t handle = -1;
};

// The program file named name (".exe" added on Windows) in the folder of the running program.
std::string ProgramBeside(std::string_view name);

// Starts the program with the words, sharing this one's environment, console and standard
// output and error.
std::uint16_t StartProgram(const std::string& program, const std::vector<std::string>& words, Process& process);

// Waits for the program to end and gives its exit code (128 + the signal's number when a
// signal ended it). A stop asked for meanwhile is passed on to it, then waited for.
std::uint16_t WaitForProgram(Process& process, int& exitCode);

// Puts Ctrl-C, Ctrl-Break, SIGTERM, SIGHUP and closing the console under the refresh's
// control: they no longer end it, they ask it to stop (StopAsked). Call once, first.
void StartStopHandling();

// True once the sysop or the system has asked the refresh to stop.
bool StopAsked();

// One bulletin while it is refreshed: the lock held for it and the staging file made for it.
struct Staging {
    std::intptr_t lock = -1;    // the lock file, held open and locked
    std::intptr_t handle = -1;  // the staging file, held open from its creation
    std::string path;           // the staging file's own name on this system
};

// The names below are found through the resolver given: glimlist-refresh makes one for each
// refresh, so that it sees the disk as it is then.

// Takes the lock of one bulletin (the lock file named lockDos, created when missing),
// waiting while another refresh of the same bulletin holds it.
std::uint16_t LockBulletin(NameResolver& names, std::string_view lockDos, Staging& staging);

// Creates the staging file anew, exclusively and never through a link, in place of any
// leftover of its name (a link there is removed, never the file it points to), and holds it
// open.
std::uint16_t CreateStaging(NameResolver& names, std::string_view stagingDos, Staging& staging);

// The staging file as glimlist left it: ours says whether its name still leads to the file
// this refresh created; size is its length and tail its last bytes (at most three).
std::uint16_t InspectStaging(Staging& staging, bool& ours, std::uint64_t& size, std::string& tail);

// Puts the staging file in place of the shown bulletin (of the file a link there points to),
// with the shown one's permission bits and, where allowed, its group; a group that could not
// be kept is named in note.
std::uint16_t PublishStaging(NameResolver& names, Staging& staging, std::string_view shownDos, std::string& note);

// Removes the staging file, if it is still the one this refresh created, and lets it go.
void DiscardStaging(Staging& staging);

// Lets the bulletin's lock go.
void UnlockBulletin(Staging& staging);

// A watch on the folder of one file, for the host's writes to it.
struct Watch {
    std::intptr_t handle = -1;  // -1 when the folder cannot be watched: then polled
};

// What a wait for a change ended with.
enum class WatchEvent { Changed, Quiet, Stop };

// Starts watching the folder that holds the file named dosName.
std::uint16_t StartWatch(NameResolver& names, std::string_view dosName, Watch& watch);

// Waits until something changed in the watched folder (Changed), timeoutMs passed (Quiet) or
// a stop was asked for (Stop).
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
