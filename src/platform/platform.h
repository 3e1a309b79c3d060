// The operating-system seam both programs share: the command line, the environment, the date,
// the host's files and the DOS names that find them, as free functions. glimlist's own calls
// are in glimlist_seam.h, glimlist-refresh's in refresh_seam.h. One source per operating
// system and job implements them; nothing above this layer includes an OS header. Names
// handed in are the host's DOS names (backslashes, drive letters, any case); each function
// cuts them to 79 characters and at a NUL byte, maps the drive letter through
// GLIMLIST_DRIVE_<X> and finds the file the way the host would have meant it.
// Every file function yields an error number in the host's DOS numbering, 0 for success.
// The file calls that take a name find it through the resolver their caller hands in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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

// The most characters of a DOS name: the host's calls take no more of any name.
inline constexpr std::size_t kLongestDosName = 79;

// The local calendar date.
struct LocalDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

// What a resolver has read of the disk, in the form this system keeps it (nothing where
// names are case-blind already).
struct NameCache;

// Lets a resolver's reading of the disk go when the resolver ends.
struct NameCacheRelease {
    void operator()(NameCache* cache) const;
};

// Finds the host's DOS names on this system, and owns what it has read of the disk to do so:
// the folders it met and their listings, within a budget (a folder dropped is read again
// when it is needed). What it holds stands for the disk until the caller gives a new moment
// (NoteMoment). glimlist keeps one for its run; a program that runs for days makes a new one
// for each pass, so that it sees the disk as it is now.
struct NameResolver {
    std::unique_ptr<NameCache, NameCacheRelease> cache;  // made at the first listing it needs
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

// True when the DOS name ends in ending, ignoring ASCII case as DOS compares names.
bool NameEndsWith(std::string_view dosName, std::string_view ending);

// Tells the resolver that a file of that name has just been created, so that later
// look-ups in its folder find it.
void NoteCreated(NameResolver& names, const NativeName& created);

// Tells the resolver which moment it answers for (any number, a new one when the disk may
// have moved on: glimlist gives the count of its reads of the upload log). Once the number
// changes, each folder is looked at again before its kept listing answers, so a file made
// before the new moment is found; within one moment each folder is looked at once.
void NoteMoment(NameResolver& names, std::uint64_t moment);

// How an open of one of the host's record files asking for read and write access goes, and
// why it is refused.
enum class HostFileAccess {
    Opens,        // it opens (on a read-only medium too, which is read as the host's tools read it)
    Missing,      // nothing has that name, or a folder on its way is missing (error 2 or 3)
    Unreachable,  // a folder on its way may not be searched: whether it is there is unknown
    NotOrdinary,  // a directory, FIFO or device, never opened
    ReadOnly,     // no write permission for anyone: the DOS read-only attribute, which binds root too
    AppendOnly,   // it may only be appended to
    NoRead,       // this user may write it but not read it
    NoWrite,      // this user may read it but not write it
    NoReadWrite,  // this user may neither read nor write it
    Refused,      // the system refuses read and write access to it for a reason of its own
    Failed,       // the open failed otherwise (no handle left, a device failure): see its error
};

// Opens one of the host's record files (found through names) for reading, refused as an open
// asking for read and write access would be, so that the host's watchers see no write: the
// judgement is made on the file opened, so that a file put in its place meanwhile is judged
// itself. Gives why, with the DOS error in error (0 when it opens); file is open only then.
HostFileAccess OpenHostFileJudged(NameResolver& names, std::string_view dosName, File& file, std::uint16_t& error);

// OpenHostFileJudged giving only the error: 5 for a read-only file or anything but an ordinary
// file (a directory, FIFO or device), which is never opened.
std::uint16_t OpenHostFile(NameResolver& names, std::string_view dosName, File& file);

// Opens an ordinary file for reading only (a directory, FIFO or device that is no ordinary
// file gives 5 at once, without waiting on it).
std::uint16_t OpenForReading(NameResolver& names, std::string_view dosName, File& file);

// Creates the file, or empties an existing one of that name (found ignoring case), for writing;
// a name that is a directory, FIFO or device gives 5 at once, without waiting on it.
std::uint16_t CreateForWriting(NameResolver& names, std::string_view dosName, File& file);

// Reads up to size bytes; fewer come back only at the end of the file.
std::uint16_t ReadFromFile(File& file, void* buffer, std::size_t size, std::size_t& got);

// The file's present size in bytes, as far as the host has written it.
std::uint16_t MeasureFileSize(File& file, std::uint64_t& size);

// Writes all size bytes; a write that stores fewer gives 101.
std::uint16_t WriteToFile(File& file, const void* data, std::size_t size);

// Closes the file; the handle is closed afterwards whatever the outcome.
std::uint16_t CloseOpenFile(File& file);

}  // namespace os
