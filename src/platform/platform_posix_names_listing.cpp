// A folder's listing for the POSIX name resolver: stored compactly, found ignoring ASCII
// case through a hash table, and searched with DOS patterns through an index of the names in
// case-blind order.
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
constexpr std::size_t kLeastAnswersKept = 64;  // patterns remembered in a folder of fewer entries

// The name of the entry at a place in the listing.
inline std::string_view EntryAt(const DirectoryListing& listing, std::uint32_t place) {
    const std::string& block = listing.blocks[place >> 16];
    std::size_t at = place & 0xFFFF;
    return std::string_view(block).substr(at + 1, static_cast<unsigned char>(block[at]));
}

// A hash of the name as DOS compares it, ignoring ASCII case (FNV-1a, its top half mixed).
std::uint32_t FoldedHash(std::string_view name) {
    std::uint64_t h = 14695981039346656037ULL;
    for (char c : name) {
        h ^= static_cast<unsigned char>(FoldCase(c));
        h *= 1099511628211ULL;
    }
    return static_cast<std::uint32_t>((h * 0x9E3779B97F4A7C15ULL) >> 32);
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    }
    return true;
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

// The case-blind order of names: byte by byte once A to Z are made small.
bool FoldedLess(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(FoldCase(a[i])), y = static_cast<unsigned char>(FoldCase(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

// Eight bytes of the name from `from` on, folded, the first the highest, zeros past its end.
std::uint64_t FoldedBytes(std::string_view name, std::size_t from) {
    std::uint64_t key = 0;
    for (std::size_t i = from; i < from + 8; ++i) {
        key = key << 8 | (i < name.size() ? static_cast<unsigned char>(FoldCase(name[i])) : 0);
    }
    return key;
}

// An entry's place with its first sixteen bytes folded: in the order of these numbers names
// come as FoldedLess orders them, but for those that agree in all sixteen.
struct KeyedPlace {
    std::uint64_t high, low;
    std::uint32_t place;
};

// The places of every entry in case-blind order, made once for the listing: sorted by their
// folded heads, and only names with the same sixteen bytes compared whole. The keys are taken
// in the blocks' order, so the names are read as they lie.
void SortEntries(DirectoryListing& listing) {
    if (!listing.sorted.empty() || listing.count == 0) return;
    std::vector<KeyedPlace> keyed;
    keyed.reserve(listing.count);
    for (std::size_t b = 0; b < listing.blocks.size(); ++b) {
        std::string_view block = listing.blocks[b];
        for (std::size_t at = 0; at < block.size(); at += 1 + static_cast<unsigned char>(block[at])) {
            std::string_view name = block.substr(at + 1, static_cast<unsigned char>(block[at]));
            keyed.push_back({FoldedBytes(name, 0), FoldedBytes(name, 8), static_cast<std::uint32_t>(b << 16 | at)});
        }
    }
    std::sort(keyed.begin(), keyed.end(), [&](const KeyedPlace& a, const KeyedPlace& b) {
        if (a.high != b.high) return a.high < b.high;
        if (a.low != b.low) return a.low < b.low;
        return FoldedLess(EntryAt(listing, a.place), EntryAt(listing, b.place));
    });
    listing.sorted.reserve(keyed.size());
    listing.heads.reserve(keyed.size());
    listing.lows.reserve(keyed.size());
    for (const KeyedPlace& entry : keyed) {
        listing.sorted.push_back(entry.place);
        listing.heads.push_back(entry.high);
        listing.lows.push_back(entry.low);
    }
}

// Whether an entry fits the pattern, trying every name in the listing once.
bool AnyEntryFitsByWalk(const DirectoryListing& listing, std::string_view pattern) {
    for (const std::string& block : listing.blocks) {
        for (std::size_t at = 0; at < block.size(); at += 1 + static_cast<unsigned char>(block[at])) {
            if (WildMatch(pattern, std::string_view(block).substr(at + 1, static_cast<unsigned char>(block[at])))) {
                return true;
            }
        }
    }
    return false;
}

// The first position in the case-blind order whose name is not below the head: found by the
// folded sixteen bytes, names read only where those tie with the head's.
std::size_t FirstNotBelow(const DirectoryListing& listing, std::string_view head) {
    std::uint64_t high = FoldedBytes(head, 0), low = FoldedBytes(head, 8);
    std::size_t from = 0, to = listing.sorted.size();
    while (from < to) {
        std::size_t mid = from + (to - from) / 2;
        bool below = listing.heads[mid] != high ? listing.heads[mid] < high
                     : listing.lows[mid] != low ? listing.lows[mid] < low
                                                : FoldedLess(EntryAt(listing, listing.sorted[mid]), head);
        if (below) {
            from = mid + 1;
        } else {
            to = mid;
        }
    }
    return from;
}

// Whether an entry fits the pattern, trying only the names that begin with its head: the
// first is found in the index, the rest follow it in the order.
bool AnyEntryFitsByHead(DirectoryListing& listing, std::string_view pattern, std::string_view head) {
    SortEntries(listing);
    for (std::size_t at = FirstNotBelow(listing, head); at < listing.sorted.size(); ++at) {
        std::string_view entry = EntryAt(listing, listing.sorted[at]);
        if (entry.size() < head.size() || !EqualIgnoringCase(entry.substr(0, head.size()), head)) break;
        if (WildMatch(pattern, entry)) return true;
    }
    return false;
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

bool AnyEntryFits(DirectoryListing& listing, std::string_view pattern) {
    std::string_view head = pattern.substr(0, pattern.find_first_of("?*"));
    if (!head.empty()) return AnyEntryFitsByHead(listing, pattern, head);  // compared ignoring case
    // A pattern without a head costs a walk of the folder: it is remembered.
    std::string folded = FoldedCase(pattern);
    auto known = listing.answers.find(folded);
    if (known != listing.answers.end()) return known->second;
    bool fits = AnyEntryFitsByWalk(listing, pattern);
    if (listing.answers.size() < std::max(kLeastAnswersKept, listing.count)) listing.answers.emplace(folded, fits);
    return fits;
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
