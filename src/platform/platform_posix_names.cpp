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
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/dos_names.h"
#include "platform/platform_posix.h"

namespace os {
namespace {

// One directory as the name resolver read it.
struct DirectoryListing {
    bool readable = false;
    std::vector<std::string> names;                               // in byte order
    std::unordered_set<std::string> exact;                        // every name as it stands
    std::unordered_map<std::string, std::string> smallestByFold;  // folded name -> smallest entry
};

}  // namespace

// The directories a resolver has listed and the folders it has found.
struct NameCache {
    std::unordered_map<std::string, DirectoryListing> listings;  // key: resolved directory
    std::unordered_map<std::string, std::string> resolvedDirs;   // key: directory as spelled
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
    listing.readable = true;
    while (dirent* entry = readdir(d)) listing.names.emplace_back(entry->d_name);
    closedir(d);
    std::sort(listing.names.begin(), listing.names.end());
    for (const std::string& n : listing.names) {
        listing.exact.insert(n);
        listing.smallestByFold.emplace(FoldedCase(n), n);  // keeps the first, the smallest
    }
    return listings.emplace(dir, std::move(listing)).first->second;
}

// The entry of a listing that is the name exactly, else equal ignoring case; "" if none.
std::string LookUp(const DirectoryListing& listing, const std::string& name) {
    if (listing.exact.count(name)) return name;
    auto match = listing.smallestByFold.find(FoldedCase(name));
    return match == listing.smallestByFold.end() ? std::string() : match->second;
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
    if (!CacheOf(names).listings.contains(dir)) {
        struct stat st;
        if (lstat(Join(dir, name).c_str(), &st) == 0) return {name, true};
        if (errno != ENOENT) return {name, false};
    }
    std::string match = LookUp(ListingOf(names, dir), name);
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

}  // namespace

NativeName ResolveName(NameResolver& names, std::string_view dosName) {
    Split split = SplitLast(PosixSpelling(dosName));
    NativeName r;
    r.dir = ResolveDirectory(names, split.dir);
    r.path = Join(r.dir, ResolveComponent(names, r.dir, split.last).name);
    return r;
}

bool EntryPresent(NameResolver& names, std::string_view dosPattern) {
    Split split = SplitLast(PosixSpelling(dosPattern));
    if (split.last.empty()) return false;
    std::string dir = ResolveDirectory(names, split.dir);
    if (HasWildcards(split.last)) {
        for (const std::string& name : ListingOf(names, dir).names) {
            if (WildMatch(split.last, name)) return true;
        }
        return false;
    }
    if (split.last == "." || split.last == "..") {
        struct stat st;
        return lstat(Join(dir, split.last).c_str(), &st) == 0;
    }
    // Found means lstat saw it or the directory's listing holds it: an entry of some kind.
    return ResolveComponent(names, dir, split.last).found;
}

void NoteCreated(NameResolver& names, const NativeName& created) {
    if (!names.cache) return;  // nothing listed yet: a later listing will hold it
    auto listing = names.cache->listings.find(created.dir);
    if (listing == names.cache->listings.end() || !listing->second.readable) return;
    std::size_t slash = created.path.rfind('/');
    std::string name = created.path.substr(slash == std::string::npos ? 0 : slash + 1);
    DirectoryListing& in = listing->second;
    if (!in.exact.insert(name).second) return;
    in.names.insert(std::lower_bound(in.names.begin(), in.names.end(), name), name);
    std::string& smallest = in.smallestByFold[FoldedCase(name)];
    if (smallest.empty() || name < smallest) smallest = name;
}

NameResolver& RunNames() {
    static NameResolver names;
    return names;
}

bool EntryPresent(std::string_view dosPattern) { return EntryPresent(RunNames(), dosPattern); }

}  // namespace os
