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

}  // namespace e2e
