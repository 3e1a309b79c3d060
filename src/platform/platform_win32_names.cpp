// The names on Windows: backslashes, drive letters and case-blind look-ups are native here,
// so a DOS name needs only its drive letter mapped through GLIMLIST_DRIVE_<X>. The resolver
// keeps nothing: each presence test is one directory search of the disk as it is when asked
// (so a file made during the run is found), the system matching the pattern against its own
// index of the folder, and no listing is held whatever the number of folders.
#include "platform/dos_names.h"
#include "platform/platform_win32.h"

namespace os {

// Windows finds names ignoring case itself: a resolver never reads a listing to keep.
struct NameCache {};

void NameCacheRelease::operator()(NameCache* cache) const { delete cache; }

NativeName ResolveName(NameResolver&, std::string_view dosName) {
    NativeName r;
    r.path = DriveMapped(dosName);
    std::size_t last = r.path.find_last_of("\\/:");
    if (last != std::string::npos) r.dir = r.path.substr(0, last + 1);
    return r;
}

bool EntryPresent(NameResolver& names, std::string_view dosPattern) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(Wide(ResolveName(names, dosPattern).path).c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

void NoteCreated(NameResolver&, const NativeName&) {}

void NoteMoment(NameResolver&, std::uint64_t) {}

}  // namespace os
