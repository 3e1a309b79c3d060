// A folder's listing for the POSIX name resolver: stored compactly and found ignoring ASCII
// case through a hash table.
#include "platform/platform_posix_names_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/dos_names.h"

namespace os {
namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 16;
constexpr std::size_t kMostBlocks = std::size_t{1} << 16;  // what a place can address: 4 GiB of names
constexpr std::size_t kFirstTableSize = 16;

// A hash of the name as DOS compares it, ignoring ASCII case (FNV-1a, its top half mixed).
std::uint32_t FoldedHash(std::string_view name) {
    std::uint64_t h = 14695981039346656037ULL;
    for (char c : name) {
        h ^= static_cast<unsigned char>(FoldCase(c));
        h *= 1099511628211ULL;
    }
    return static_cast<std::uint32_t>((h * 0x9E3779B97F4A7C15ULL) >> 32);
}

// Puts a slot's value into the first free slot from the hash's home, wrapping at the end.
void PlaceInTable(std::vector<std::uint64_t>& table, std::uint64_t value) {
    std::size_t mask = table.size() - 1;
    std::size_t slot = static_cast<std::size_t>(value >> 32) & mask;
    while (table[slot] != 0) slot = (slot + 1) & mask;
    table[slot] = value;
}

// The table made again with room for at least twice the entries, each put back in place.
void GrowTable(DirectoryListing& listing, std::size_t entries) {
    std::size_t size = kFirstTableSize;
    while (size < 2 * entries) size *= 2;
    if (size <= listing.table.size()) return;
    std::vector<std::uint64_t> table(size, 0);
    for (std::uint64_t value : listing.table) {
        if (value != 0) PlaceInTable(table, value);
    }
    listing.table.swap(table);
}

// Stores a name in the blocks and gives its place; nothing when they cannot hold more. A
// name longer than 255 bytes (which no system here gives) is not stored: no DOS name of 79
// characters is it.
std::optional<std::uint32_t> StoreName(DirectoryListing& listing, std::string_view name) {
    if (listing.blocks.empty() || listing.blocks.back().size() + 1 + name.size() > kBlockSize) {
        if (listing.blocks.size() == kMostBlocks) return std::nullopt;
        if (!listing.blocks.empty()) listing.blocks.back().shrink_to_fit();
        listing.blocks.emplace_back();
        listing.blocks.back().reserve(kBlockSize);
    }
    std::string& block = listing.blocks.back();
    auto place = static_cast<std::uint32_t>((listing.blocks.size() - 1) << 16 | block.size());
    block.push_back(static_cast<char>(name.size()));
    block.append(name);
    return place;
}

// Enters a stored name in the table.
void IndexName(DirectoryListing& listing, std::uint32_t place) {
    std::uint64_t hash = FoldedHash(EntryAt(listing, place));
    PlaceInTable(listing.table, hash << 32 | (std::uint64_t{place} + 1));
}

// Reads the open directory into the listing, the table made once for all its entries; false
// when it holds more names than a listing can.
bool ReadListing(DIR* d, DirectoryListing& listing) {
    std::vector<std::uint32_t> places;
    while (dirent* entry = readdir(d)) {
        std::string_view name = entry->d_name;
        if (name.size() > 255) continue;
        std::optional<std::uint32_t> place = StoreName(listing, name);
        if (!place) return false;
        places.push_back(*place);
    }
    if (!listing.blocks.empty()) listing.blocks.back().shrink_to_fit();  // a small folder costs its names
    GrowTable(listing, places.size());
    for (std::uint32_t place : places) IndexName(listing, place);
    listing.count = places.size();
    return true;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    }
    return true;
}

void AddEntry(DirectoryListing& listing, std::string_view name) {
    if (name.size() > 255) return;
    std::optional<std::uint32_t> place = StoreName(listing, name);
    if (!place) return;
    GrowTable(listing, listing.count + 1);
    IndexName(listing, *place);
    ++listing.count;
    listing.sorted.clear();  // made again at the next pattern
    listing.heads.clear();
    listing.lows.clear();
    listing.answers.clear();
}

std::string_view LookUp(const DirectoryListing& listing, std::string_view name) {
    if (listing.count == 0) return {};
    std::uint32_t hash = FoldedHash(name);
    std::size_t mask = listing.table.size() - 1;
    std::string_view smallest;
    bool found = false;
    for (std::size_t slot = hash & mask; listing.table[slot] != 0; slot = (slot + 1) & mask) {
        std::uint64_t value = listing.table[slot];
        if (value >> 32 != hash) continue;
        std::string_view entry = EntryAt(listing, static_cast<std::uint32_t>(value) - 1);
        if (!EqualIgnoringCase(entry, name)) continue;
        if (entry == name) return entry;
        if (!found || entry < smallest) smallest = entry;
        found = true;
    }
    return smallest;
}

std::size_t ListingBytes(const DirectoryListing& listing) {
    std::size_t bytes = sizeof listing + listing.table.capacity() * sizeof(std::uint64_t) +
                        listing.sorted.capacity() * sizeof(std::uint32_t) +
                        (listing.heads.capacity() + listing.lows.capacity()) * sizeof(std::uint64_t);
    for (const std::string& block : listing.blocks) bytes += sizeof block + block.capacity();
    // A pattern remembered: its node, hash and key (at most 79 characters), and its bucket.
    bytes += listing.answers.size() * 128 + listing.answers.bucket_count() * sizeof(void*);
    return bytes;
}

int ReadFolderListing(const char* path, DirectoryListing& listing, FolderTimes& times) {
    listing = DirectoryListing();
    // The times come first: a change made while the names are read shows as a later one.
    struct stat st;
    if (stat(path, &st) != 0) return errno;
    DIR* d = opendir(path);
    if (d == nullptr) return errno;
    bool read = ReadListing(d, listing);
    closedir(d);
    if (!read) {
        listing = DirectoryListing();
        return EFBIG;
    }
    times.modified = st.st_mtim;
    times.changed = st.st_ctim;
    return 0;
}

bool FolderMovedOn(const char* path, const FolderTimes& times) {
    struct stat st;
    if (stat(path, &st) != 0) return true;
    return !SameTime(st.st_mtim, times.modified) || !SameTime(st.st_ctim, times.changed);
}

}  // namespace os
