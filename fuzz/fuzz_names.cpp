// The case-blind name resolver on any folder: the input's lines name the files of a fresh
// folder (the first line is the name looked up), and what the resolver finds must be what
// the rules say, counted out by hand: the name exactly when it is on disk, else the smallest
// entry equal to it ignoring ASCII case, else the name as written; present when found, or
// for a pattern when any entry fits it. Files made later must be found too: those noted as
// created at once, the others after a new moment.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_names.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

// A name the folder can hold and a DOS name can reach: no separator, NUL or dot names, and
// short enough to stay within 79 characters behind the folder's path.
bool UsableName(std::string_view name) {
    return !name.empty() && name.size() <= 24 && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// The entry the rules find for the name among the folder's entries ("" when none).
std::string Expected(const std::vector<std::string>& entries, const std::string& name) {
    std::string smallest;
    for (const std::string& e : entries) {
        if (e == name) return e;
        if (os::FoldedCase(e) == os::FoldedCase(name) && (smallest.empty() || e < smallest)) smallest = e;
    }
    return smallest;
}

const fs::path& Scratch() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "glimfz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return fs::path(pattern);
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at <= input.size() && lines.size() < 40;) {
        std::size_t end = std::min(input.find('\n', at), input.size());
        lines.emplace_back(input.substr(at, end - at));
        at = end + 1;
    }
    const fs::path dir = Scratch() / "d";
    fs::remove_all(dir);
    fs::create_directory(dir);
    std::vector<std::string> entries = {".", ".."};
    std::vector<std::string> later;  // created after the folder is listed, and noted
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& name = lines[i];
        if (!UsableName(name) || std::find(entries.begin(), entries.end(), name) != entries.end()) continue;
        if (std::find(later.begin(), later.end(), name) != later.end()) continue;
        if (i % 4 == 0) {
            later.push_back(name);
            continue;
        }
        int fd = open((dir / name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) continue;  // a name this file system refuses
        close(fd);
        entries.push_back(name);
    }
    const std::string query = lines.empty() ? std::string() : lines[0];
    if (query.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) return 0;
    const std::string dos = dir.string() + "\\" + query;
    if (os::DosNameOf(dos).size() != dos.size()) return 0;

    // The folder's time set back, as a host's folder last changed a while before the run: a
    // file made within the same tick of the clock as the change before the listing would not
    // change it, and would not be found after the new moment.
    struct timespec dayBack[2] = {{time(nullptr) - 86400, 0}, {time(nullptr) - 86400, 0}};
    if (utimensat(AT_FDCWD, dir.c_str(), dayBack, 0) != 0) std::abort();
    os::NameResolver names;
    // Listing the folder first (a name that is surely missing), then noting the later files.
    if (os::EntryPresent(names, dir.string() + "\\" + std::string(30, '~'))) std::abort();
    for (std::size_t i = 0; i < later.size(); ++i) {
        int fd = open((dir / later[i]).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) continue;
        close(fd);
        if (i % 2 == 0) os::NoteCreated(names, os::NativeName{dir.string(), (dir / later[i]).string()});
        entries.push_back(later[i]);
    }
    os::NoteMoment(names, 1);
    bool present = os::EntryPresent(names, dos);
    if (os::HasWildcards(query)) {
        bool fits =
            std::any_of(entries.begin(), entries.end(), [&](const std::string& e) { return os::WildMatch(query, e); });
        if (present != fits) std::abort();
        return 0;
    }
    if (query.empty() || query == "." || query == "..") return 0;
    std::string expected = Expected(entries, query);
    if (present != !expected.empty()) std::abort();
    if (os::ResolveName(names, dos).path != (dir / (expected.empty() ? query : expected)).string()) std::abort();
    return 0;
}
