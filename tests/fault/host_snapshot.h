// The bytes of every file in a tree, to show that a run left the host's files as they were.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "harness.h"

namespace e2e {

// Every regular file under dir (path -> bytes), and each extra file named.
inline std::map<std::string, std::string> FilesUnder(const fs::path& dir, const std::vector<fs::path>& extra = {}) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) files[entry.path().string()] = ReadAll(entry.path());
    }
    for (const fs::path& file : extra) files[file.string()] = ReadAll(file);
    return files;
}

// The files that differ between two pictures of a tree, one line each ("changed", "new" or
// "gone" and the path); empty when the two are the same, so a check shows what changed.
inline std::string ChangedFiles(const std::map<std::string, std::string>& before,
                                const std::map<std::string, std::string>& after) {
    std::string changes;
    for (const auto& [path, bytes] : after) {
        auto was = before.find(path);
        if (was == before.end()) {
            changes += "new " + path + "\n";
        } else if (was->second != bytes) {
            changes += "changed " + path + "\n";
        }
    }
    for (const auto& [path, bytes] : before) {
        if (!after.count(path)) changes += "gone " + path + "\n";
    }
    return changes;
}

}  // namespace e2e
