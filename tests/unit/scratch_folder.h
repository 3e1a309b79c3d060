// A fresh, empty folder of its own for one unit test, removed afterwards.
#pragma once

#include <filesystem>
#include <random>
#include <string>

// The folder has a short name under the system's temporary folder: the DOS names built on it
// stay within 79 characters.
struct ScratchFolder {
    std::filesystem::path path;

    explicit ScratchFolder(const std::string& prefix)
        : path(std::filesystem::temp_directory_path() / (prefix + std::to_string(std::random_device()()))) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    // The DOS name of a file below the folder: backslashes, as the host writes them.
    std::string Dos(const std::string& name) const { return path.string() + "\\" + name; }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
};
