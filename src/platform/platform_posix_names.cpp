// The case-blind name resolver on POSIX systems.
//
// The host writes DOS names; here they become POSIX names: a drive letter maps through
// GLIMLIST_DRIVE_<X>, backslashes become slashes, and each component is found ignoring
// ASCII case when it does not exist exactly as written. The directory listings read for
// that stay in the resolver, so a log full of mismatched names reads each directory once.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dos_names.h"
#include "platform/platform_posix.h"

namespace os {
namespace {

// One directory as the name resolver read it, kept compact: each entry once, as its length
// byte and its name as spelled on disk, in blocks that no entry spans, and a table of where
// the entries lie, placed by a hash of the name as DOS compares it (ignoring ASCII case),
// open addressing, a quarter to half full. Each slot holds the hash's top half beside the
// place, so a look-up reads a name only when the hashes agree. An entry costs its name, a
// byte and 16 to 32 bytes of table.
struct DirectoryListing {
    bool readable = false;
    std::vector<std::string> blocks;
    std::vector<std::uint64_t> table;  // hash << 32 | (place + 1), a place being block << 16 | offset; 0: free
    std::size_t count = 0;
};

constexpr std::size_t kBlockSize = std::size_t{1} << 16;
constexpr std::size_t kMostBlocks = std::size_t{1} << 16;  // what a place can address: 4 GiB of names
constexpr std::size_t kFirstTableSize = 16;

// The name of the entry at a place in the listing.
std::string_view EntryAt(const DirectoryListing& listing, std::uint32_t place) {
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
    GrowTable(listing, places.size());
    for (std::uint32_t place : places) IndexName(listing, place);
    listing.count = places.size();
    listing.readable = true;
    return true;
}

// Adds one name to a listing already read.
void AddEntry(DirectoryListing& listing, std::string_view name) {
    if (name.size() > 255) return;
    std::optional<std::uint32_t> place = StoreName(listing, name);
    if (!place) return;
    GrowTable(listing, listing.count + 1);
    IndexName(listing, *place);
    ++listing.count;
}

// The entry of a listing that is the name exactly, else the smallest (in byte order) of those
// equal to it ignoring ASCII case; "" if none.
std::string LookUp(const DirectoryListing& listing, std::string_view name) {
    if (listing.count == 0) return std::string();
    std::uint32_t hash = FoldedHash(name);
    std::size_t mask = listing.table.size() - 1;
    std::string_view smallest;
    bool found = false;
    for (std::size_t slot = hash & mask; listing.table[slot] != 0; slot = (slot + 1) & mask) {
        std::uint64_t value = listing.table[slot];
        if (value >> 32 != hash) continue;
        std::string_view entry = EntryAt(listing, static_cast<std::uint32_t>(value) - 1);
        if (!EqualIgnoringCase(entry, name)) continue;
        if (entry == name) return std::string(name);
        if (!found || entry < smallest) smallest = entry;
        found = true;
    }
    return std::string(smallest);
}

// True when an entry of the listing fits the search pattern.
bool AnyEntryFits(const DirectoryListing& listing, std::string_view pattern) {
    for (const std::string& block : listing.blocks) {
        for (std::size_t at = 0; at < block.size(); at += 1 + static_cast<unsigned char>(block[at])) {
            if (WildMatch(pattern, std::string_view(block).substr(at + 1, static_cast<unsigned char>(block[at])))) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// The directories a resolver has listed and the folders it has found. The drive mapping and
// each folder are found once for the resolver's life, the folder of the last name looked up
// is remembered by its DOS spelling, so a run of names in one folder spells it out only once.
struct NameCache {
    std::unordered_map<std::string, DirectoryListing> listings;  // key: resolved directory
    std::unordered_map<std::string, std::string> resolvedDirs;   // key: directory as spelled
    std::string lastDosFolder;                                   // up to its last backslash
    std::string lastDir;                                         // that folder, resolved
};

void NameCacheRelease::operator()(NameCache* cache) const { delete cache; }

namespace {

// The resolver's cache, made when it is first needed.
NameCache& CacheOf(NameResolver& names) {
    if (!names.cache) names.cache.reset(new NameCache());
    return *names.cache;
}

// The POSIX spelling of a DOS name, before case resolution.
std::string PosixSpelling(std::string_view dosName) {
    std::string out = DriveMapped(dosName);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// Folders that do not exist are remembered only up to this many: a log naming a million
// missing folders would otherwise hold a million empty listings.
constexpr std::size_t kMostRemembered = 4096;

const DirectoryListing& ListingOf(NameResolver& names, const std::string& dir) {
    static const DirectoryListing kUnreadable;
    std::unordered_map<std::string, DirectoryListing>& listings = CacheOf(names).listings;
    auto found = listings.find(dir);
    if (found != listings.end()) return found->second;
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) {
        if (listings.size() >= kMostRemembered) return kUnreadable;
        return listings.emplace(dir, DirectoryListing()).first->second;
    }
    DirectoryListing listing;
    if (!ReadListing(d, listing)) listing = DirectoryListing();  // over 4 GiB of names: as unreadable
    closedir(d);
    return listings.emplace(dir, std::move(listing)).first->second;
}

// A component as found in its directory, and whether it exists.
struct Component {
    std::string name;
    bool found = false;
};

// Finds one component in a directory: exactly as written when it exists, else the smallest
// entry equal to it ignoring ASCII case, else as written (and not found).
Component ResolveComponent(NameResolver& names, const std::string& dir, const std::string& name) {
    if (name.empty() || name == "." || name == "..") return {name, true};
    std::unordered_map<std::string, DirectoryListing>& listings = CacheOf(names).listings;
    auto listed = listings.find(dir);
    // A folder's listing answers for it once read; one that could not be read answers for
    // nothing, and each name in that folder is looked for on disk as written.
    if (listed == listings.end() || !listed->second.readable) {
        struct stat st;
        if (lstat(Join(dir, name).c_str(), &st) == 0) return {name, true};
        if (errno != ENOENT) return {name, false};
    }
    std::string match = LookUp(listed != listings.end() ? listed->second : ListingOf(names, dir), name);
    if (!match.empty()) return {match, true};
    return {name, false};
}

// A POSIX spelling cut into its directory part (with its slash) and its last component.
struct Split {
    std::string dir;
    std::string last;
};

Split SplitLast(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The directory part with every component found as ResolveComponent finds it.
std::string ResolveDirectory(NameResolver& names, const std::string& spelled) {
    std::unordered_map<std::string, std::string>& resolvedDirs = CacheOf(names).resolvedDirs;
    auto cached = resolvedDirs.find(spelled);
    if (cached != resolvedDirs.end()) return cached->second;
    std::string resolved;
    std::size_t at = 0;
    bool allFound = true;  // one that does not exist is kept only up to kMostRemembered
    if (!spelled.empty() && spelled[0] == '/') {
        resolved = "/";
        at = 1;
    }
    while (at < spelled.size()) {
        std::size_t slash = spelled.find('/', at);
        std::string part = spelled.substr(at, slash - at);
        if (!part.empty()) {
            Component component = ResolveComponent(names, resolved, part);
            resolved = Join(resolved, component.name);
            allFound = allFound && component.found;
        }
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    if (allFound || resolvedDirs.size() < kMostRemembered) resolvedDirs.emplace(spelled, resolved);
    return resolved;
}

// The DOS name cut into the folder that should hold it, found as ResolveDirectory finds it,
// and its last component. A name whose last component holds no slash lies in the folder its
// DOS spelling names up to the last backslash: the folder of a run of names in one folder is
// spelled out and found once.
Split PlaceName(NameResolver& names, std::string_view dosName) {
    std::string_view name = DosNameOf(dosName);
    std::size_t backslash = name.rfind('\\');
    if (backslash == std::string_view::npos || name.find('/', backslash) != std::string_view::npos) {
        Split split = SplitLast(PosixSpelling(name));
        return {ResolveDirectory(names, split.dir), std::move(split.last)};
    }
    NameCache& cache = CacheOf(names);
    std::string_view folder = name.substr(0, backslash + 1);
    if (folder != cache.lastDosFolder) {
        cache.lastDir = ResolveDirectory(names, PosixSpelling(folder));
        cache.lastDosFolder = folder;
    }
    return {cache.lastDir, std::string(name.substr(backslash + 1))};
}

}  // namespace

NativeName ResolveName(NameResolver& names, std::string_view dosName) {
    Split split = PlaceName(names, dosName);
    NativeName r;
    r.dir = std::move(split.dir);
    r.path = Join(r.dir, ResolveComponent(names, r.dir, split.last).name);
    return r;
}

bool EntryPresent(NameResolver& names, std::string_view dosPattern) {
    Split split = PlaceName(names, dosPattern);
    if (split.last.empty()) return false;
    if (HasWildcards(split.last)) return AnyEntryFits(ListingOf(names, split.dir), split.last);
    if (split.last == "." || split.last == "..") {
        struct stat st;
        return lstat(Join(split.dir, split.last).c_str(), &st) == 0;
    }
    // Found means lstat saw it or the directory's listing holds it: an entry of some kind.
    return ResolveComponent(names, split.dir, split.last).found;
}

void NoteCreated(NameResolver& names, const NativeName& created) {
    if (!names.cache) return;  // nothing listed yet: a later listing will hold it
    auto listing = names.cache->listings.find(created.dir);
    if (listing == names.cache->listings.end() || !listing->second.readable) return;
    std::size_t slash = created.path.rfind('/');
    std::string name = created.path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (LookUp(listing->second, name) != name) AddEntry(listing->second, name);
}

NameResolver& RunNames() {
    static NameResolver names;
    return names;
}

bool EntryPresent(std::string_view dosPattern) { return EntryPresent(RunNames(), dosPattern); }

}  // namespace os
