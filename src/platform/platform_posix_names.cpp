// The case-blind name resolver on POSIX systems.
//
// The host writes DOS names; here they become POSIX names: a drive letter maps through
// GLIMLIST_DRIVE_<X>, backslashes become slashes, and each component is found ignoring
// ASCII case when it does not exist exactly as written. A folder's listing is read when a
// name is not there as written, or once a few names were looked for in it, and then answers
// for its names without a walk of their paths; the listings stay within a budget, the one in
// use always kept. At each new moment the caller gives, a folder is looked at again before
// its kept listing answers: a folder changed since it was listed is listed anew. No folder
// is held open: every file handle stays the host files'.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dos_names.h"
#include "platform/platform_posix.h"
#include "platform/platform_posix_names_listing.h"

namespace os {
namespace {

constexpr std::size_t kMostFolders = 1024;                    // folders remembered
constexpr std::size_t kListingBudget = std::size_t{4} << 20;  // bytes of listings beside the one in use
constexpr std::size_t kMostResolved = 4096;                   // folder spellings remembered
constexpr int kExactLooks = 16;  // names looked for as written in a folder before it is listed

// One folder as the resolver holds it. What it holds is the disk's as of moment `checked`.
struct Folder {
    bool missing = false;     // no folder is there
    bool listed = false;      // `listing` holds its names
    bool unlistable = false;  // its listing could not be read
    int looks = 0;            // names looked for as written while it was not listed
    DirectoryListing listing;
    FolderTimes times;
    std::size_t bytes = 0;  // what the listing holds, as counted in the budget
    std::uint64_t checked = 0;
    std::uint64_t used = 0;  // the call that used it last
};

// A folder as spelled (POSIX slashes) and as found; kept across moments only when every
// component was found.
struct FoundFolder {
    std::string path;
    bool allFound = false;
    std::uint64_t moment = 0;
};

}  // namespace

// What a resolver holds of the disk: the folders it met (key: the folder found, "" for the
// current one), the spellings of folders it found, and the DOS folder of the last name.
struct NameCache {
    std::unordered_map<std::string, Folder> folders;
    std::unordered_map<std::string, FoundFolder> found;
    std::string lastDosFolder;  // up to its last backslash
    FoundFolder last;
    std::string otherDir, otherLast;  // a name placed without the last-folder shortcut
    Folder* lastFolder = nullptr;     // the folder met last, and its key: found without a hash
    std::string lastFolderDir;
    std::uint64_t moment = 0, given = 0, call = 0;
    std::size_t listingBytes = 0;
};

void NameCacheRelease::operator()(NameCache* cache) const { delete cache; }

namespace {

using FolderMap = std::unordered_map<std::string, Folder>;

void DropListing(NameCache& cache, Folder& f) {
    cache.listingBytes -= f.bytes;
    f.bytes = 0;
    f.listed = false;
    f.listing = DirectoryListing();
}

// Lets go of the folders least lately used, when there are too many or their listings pass
// the budget, until a quarter is free; a folder used in the call before stays, however large.
void KeepWithinBudget(NameCache& cache) {
    if (cache.folders.size() <= kMostFolders && cache.listingBytes <= kListingBudget) return;
    std::vector<FolderMap::iterator> old;
    for (auto at = cache.folders.begin(); at != cache.folders.end(); ++at) {
        if (at->second.used + 1 < cache.call) old.push_back(at);
    }
    std::sort(old.begin(), old.end(), [](auto a, auto b) { return a->second.used < b->second.used; });
    for (FolderMap::iterator at : old) {
        if (cache.folders.size() <= kMostFolders / 4 * 3 && cache.listingBytes <= kListingBudget / 4 * 3) return;
        DropListing(cache, at->second);
        cache.folders.erase(at);
        cache.lastFolder = nullptr;
    }
}

// The resolver's cache at the start of a call, kept within its budget.
NameCache& StartCall(NameResolver& names) {
    if (!names.cache) names.cache.reset(new NameCache());
    NameCache& cache = *names.cache;
    ++cache.call;
    KeepWithinBudget(cache);
    return cache;
}

std::string Join(std::string_view dir, std::string_view name) {
    std::string joined(dir);
    if (!joined.empty() && joined.back() != '/') joined += '/';
    joined += name;
    return joined;
}

const char* FolderPath(const std::string& dir) { return dir.empty() ? "." : dir.c_str(); }

// Reads the folder's listing anew; false when it cannot be read.
bool ListFolder(NameCache& cache, Folder& f, const std::string& dir) {
    DropListing(cache, f);
    int error = ReadFolderListing(FolderPath(dir), f.listing, f.times);
    f.listed = error == 0;
    f.unlistable = !f.listed;
    f.missing = error == ENOENT || error == ENOTDIR;
    f.bytes = f.listed ? ListingBytes(f.listing) : 0;
    cache.listingBytes += f.bytes;
    return f.listed;
}

// The folder as the resolver holds it, brought up to the present moment: one that could not
// be listed may be listed now, and a listing whose folder changed is read again.
Folder& FolderAt(NameCache& cache, const std::string& dir) {
    if (cache.lastFolder == nullptr || dir != cache.lastFolderDir) {
        auto [at, made] = cache.folders.try_emplace(dir);
        if (made) at->second.checked = cache.moment;
        cache.lastFolder = &at->second;
        cache.lastFolderDir = dir;
    }
    Folder& f = *cache.lastFolder;
    f.used = cache.call;
    if (f.checked == cache.moment) return f;
    f.checked = cache.moment;
    f.missing = f.unlistable = false;
    if (f.listed && FolderMovedOn(FolderPath(dir), f.times)) ListFolder(cache, f, dir);
    return f;
}

// The folder with its names listed; nullptr when it is missing or cannot be listed.
Folder* ListedFolder(NameCache& cache, const std::string& dir) {
    Folder& f = FolderAt(cache, dir);
    if (f.missing || (!f.listed && (f.unlistable || !ListFolder(cache, f, dir)))) return nullptr;
    return &f;
}

// A component as found in its folder, and whether it exists. The name lies in the listing or
// in what was asked, and lasts until the resolver's next change.
struct Component {
    std::string_view name;
    bool found = false;
};

// Finds one component in a folder: exactly as written when it exists, else the smallest
// entry equal to it ignoring ASCII case, else as written (and not found). A folder not yet
// listed is asked for the name as written first; its listing is read only when that fails.
Component FindIn(NameCache& cache, const std::string& dir, std::string_view name) {
    if (name.empty() || name == "." || name == "..") return {name, true};
    Folder& f = FolderAt(cache, dir);
    if (f.missing) return {name, false};
    if (!f.listed && !f.unlistable && f.looks >= kExactLooks) ListFolder(cache, f, dir);
    if (!f.listed && !f.missing) {
        ++f.looks;
        struct stat st;
        if (lstat(Join(dir, name).c_str(), &st) == 0) return {name, true};
        if (errno != ENOENT || f.unlistable || !ListFolder(cache, f, dir)) return {name, false};
    }
    if (!f.listed) return {name, false};
    std::string_view match = LookUp(f.listing, name);
    if (!match.empty()) return {match, true};
    return {name, false};
}

// The folder spelled with every component found as FindIn finds it.
const FoundFolder& FindFolder(NameCache& cache, const std::string& spelled) {
    auto known = cache.found.find(spelled);
    if (known != cache.found.end() && (known->second.allFound || known->second.moment == cache.moment)) {
        return known->second;
    }
    FoundFolder folder{std::string(), true, cache.moment};
    std::size_t at = 0;
    if (!spelled.empty() && spelled[0] == '/') {
        folder.path = "/";
        at = 1;
    }
    while (at < spelled.size()) {
        std::size_t slash = spelled.find('/', at);
        std::string_view part = std::string_view(spelled).substr(at, slash - at);
        if (!part.empty()) {
            Component component = FindIn(cache, folder.path, part);
            folder.path = Join(folder.path, component.name);
            folder.allFound = folder.allFound && component.found;
        }
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    if (cache.found.size() >= kMostResolved) cache.found.clear();
    return cache.found.insert_or_assign(spelled, std::move(folder)).first->second;
}

// The POSIX spelling of a DOS name, before case resolution.
std::string PosixSpelling(std::string_view dosName) {
    std::string out = DriveMapped(dosName);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// A name placed: the folder that should hold it, found, and its last component.
struct Placed {
    const std::string& dir;
    std::string_view last;
};

// The DOS name cut into its folder, found as FindFolder finds it, and its last component. A
// name whose last component holds no slash lies in the folder its DOS spelling names up to
// the last backslash: the folder of a run of names in one folder is spelled out once.
Placed PlaceName(NameCache& cache, std::string_view dosName) {
    std::string_view name = DosNameOf(dosName);
    std::size_t backslash = name.rfind('\\');
    if (backslash == std::string_view::npos || name.find('/', backslash) != std::string_view::npos) {
        std::string spelled = PosixSpelling(name);
        std::size_t slash = spelled.rfind('/');
        cache.otherLast = spelled.substr(slash == std::string::npos ? 0 : slash + 1);
        spelled.resize(slash == std::string::npos ? 0 : slash + 1);
        cache.otherDir = FindFolder(cache, spelled).path;
        return {cache.otherDir, cache.otherLast};
    }
    std::string_view folder = name.substr(0, backslash + 1);
    if (folder != cache.lastDosFolder || !(cache.last.allFound || cache.last.moment == cache.moment)) {
        cache.last = FindFolder(cache, PosixSpelling(folder));
        cache.lastDosFolder = folder;
    }
    return {cache.last.path, name.substr(backslash + 1)};
}

}  // namespace

NativeName ResolveName(NameResolver& names, std::string_view dosName) {
    NameCache& cache = StartCall(names);
    Placed placed = PlaceName(cache, dosName);
    NativeName r;
    r.dir = placed.dir;
    r.path = Join(r.dir, FindIn(cache, placed.dir, placed.last).name);
    return r;
}

bool EntryPresent(NameResolver& names, std::string_view dosPattern) {
    NameCache& cache = StartCall(names);
    Placed placed = PlaceName(cache, dosPattern);
    if (placed.last.empty()) return false;
    if (HasWildcards(placed.last)) {
        Folder* f = ListedFolder(cache, placed.dir);
        if (f == nullptr) return false;
        std::size_t answers = f->listing.answers.size(), sorted = f->listing.sorted.size();
        bool fits = AnyEntryFits(f->listing, placed.last);
        if (f->listing.answers.size() != answers || f->listing.sorted.size() != sorted) {
            cache.listingBytes -= f->bytes;
            f->bytes = ListingBytes(f->listing);
            cache.listingBytes += f->bytes;
        }
        return fits;
    }
    if (placed.last == "." || placed.last == "..") {
        struct stat st;
        return lstat(Join(placed.dir, placed.last).c_str(), &st) == 0;
    }
    // Found means the folder or its listing holds it: an entry of some kind.
    return FindIn(cache, placed.dir, placed.last).found;
}

void NoteCreated(NameResolver& names, const NativeName& created) {
    if (!names.cache) return;  // nothing listed yet: a later listing will hold it
    NameCache& cache = *names.cache;
    auto at = cache.folders.find(created.dir);
    if (at == cache.folders.end() || !at->second.listed) return;
    Folder& f = at->second;
    std::size_t slash = created.path.rfind('/');
    std::string_view name = std::string_view(created.path).substr(slash == std::string::npos ? 0 : slash + 1);
    if (LookUp(f.listing, name) == name) return;
    AddEntry(f.listing, name);
    cache.listingBytes -= f.bytes;
    f.bytes = ListingBytes(f.listing);
    cache.listingBytes += f.bytes;
}

void NoteMoment(NameResolver& names, std::uint64_t moment) {
    if (!names.cache) names.cache.reset(new NameCache());
    if (names.cache->given == moment) return;
    names.cache->given = moment;
    ++names.cache->moment;
}

}  // namespace os
