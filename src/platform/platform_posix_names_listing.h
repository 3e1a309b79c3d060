// One folder's listing as the POSIX name resolver keeps it: the names found as DOS finds
// them (ignoring ASCII case), the search patterns answered from an index of the names, and
// the rule that says when a listing may have missed a change of its folder. Shared by the
// POSIX resolver's sources only.
#pragma once

#include <time.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace os {

// One directory as the resolver read it, kept compact: each entry once, as its length byte
// and its name as spelled on disk, in blocks that no entry spans, and a table of where the
// entries lie, placed by a hash of the name as DOS compares it (ignoring ASCII case), open
// addressing, a quarter to half full. Each slot holds the hash's top half beside the place,
// so a look-up reads a name only when the hashes agree. An entry costs its name, a byte and
// 16 to 32 bytes of table; once a search pattern is asked for, 20 bytes more for the index of
// the names in case-blind order, and the patterns without a head answered (at most one per
// entry).
struct DirectoryListing {
    std::vector<std::string> blocks;
    std::vector<std::uint64_t> table;  // hash << 32 | (place + 1), a place being block << 16 | offset; 0: free
    std::size_t count = 0;
    std::vector<std::uint32_t> sorted;              // places in case-blind order; made at the first pattern
    std::vector<std::uint64_t> heads;               // their first eight bytes folded, the first the highest
    std::vector<std::uint64_t> lows;                // the next eight, alike
    std::unordered_map<std::string, bool> answers;  // headless pattern, case folded: whether an entry fits
};

// The name of the entry at a place in the listing, as spelled on disk.
inline std::string_view EntryAt(const DirectoryListing& listing, std::uint32_t place) {
    const std::string& block = listing.blocks[place >> 16];
    std::size_t at = place & 0xFFFF;
    return std::string_view(block).substr(at + 1, static_cast<unsigned char>(block[at]));
}

// True when two names are the same as DOS compares them, ignoring ASCII case.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// Adds one name to a listing already read.
void AddEntry(DirectoryListing& listing, std::string_view name);

// The entry of a listing that is the name exactly, else the smallest (in byte order) of those
// equal to it ignoring ASCII case; an empty view if none.
std::string_view LookUp(const DirectoryListing& listing, std::string_view name);

// True when an entry of the listing fits the search pattern: only the names that begin with
// the pattern's head (its characters before the first ? or *) are tried, found through the
// index; a pattern without a head tries every name once, and is answered from memory when it
// is asked for again.
bool AnyEntryFits(DirectoryListing& listing, std::string_view pattern);

// The bytes the listing holds, for the resolver's budget.
std::size_t ListingBytes(const DirectoryListing& listing);

// The folder's times when its listing was read: modification and status change.
struct FolderTimes {
    timespec modified{}, changed{};
};

// Reads a folder's listing with its times: 0, else the errno of the failed call (EFBIG when
// it holds more names than a listing can).
int ReadFolderListing(const char* path, DirectoryListing& listing, FolderTimes& times);

// True when the folder may hold other names than its listing read at those times: its times
// changed since (or it cannot be looked at). A change made within the same tick of the file
// system's clock as the folder's change before the listing leaves them as they were.
bool FolderMovedOn(const char* path, const FolderTimes& times);

}  // namespace os
