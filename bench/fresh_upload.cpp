// glimlist-freshupload LOG FOLDER DOS_FOLDER NODE PROGRAM DELAY_MS...: whether an upload the
// host makes while a run reads its log is listed as present. For each delay, the program is
// started on node NODE (NODE FRESH.TXT HEADER.ANS, in the current folder), and DELAY_MS
// milliseconds later the host's part is played: the file FRESH<DELAY>.ZIP is made in FOLDER,
// then a record of today naming it (DOS_FOLDER\FRESH<DELAY>.ZIP) is appended to LOG. Prints
// for each delay whether the bulletin lists the upload present (@X07), gone (@X05) or not at
// all (the run had read to the end before the record came). The log is put back after each.
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "sample_host/host_writer.h"
#include "start_run.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::cerr << "usage: glimlist-freshupload LOG FOLDER DOS_FOLDER NODE PROGRAM DELAY_MS...\n";
        return 2;
    }
    const fs::path log = argv[1], folder = argv[2];
    const std::string dosFolder = argv[3], node = argv[4], program = argv[5];
    try {
        const std::uintmax_t size = fs::file_size(log);
        int present = 0, gone = 0, unlisted = 0;
        for (int d = 6; d < argc; ++d) {
            const std::string name = "FRESH" + std::string(argv[d]) + ".ZIP";
            fs::remove(folder / name);
            pid_t pid = StartRun(program, node, "FRESH.TXT", "/dev/null");
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(argv[d])));
            WriteHostFile(folder / name, "");
            AppendHostFile(log, UploadLogBytes({{dosFolder + "\\" + name, TodayForHost()}}));
            int status = 0;
            waitpid(pid, &status, 0);
            const std::string bulletin = ReadAll("FRESH.TXT");
            const char* seen = "not listed";
            if (bulletin.find("@X07" + name) != std::string::npos) {
                seen = "present", ++present;
            } else if (bulletin.find("@X05" + name) != std::string::npos) {
                seen = "GONE", ++gone;
            } else {
                ++unlisted;
            }
            std::printf("  %-28s made %4s ms in: %s (exit %d)\n", fs::path(program).filename().c_str(), argv[d], seen,
                        WIFEXITED(status) ? WEXITSTATUS(status) : -1);
            fs::resize_file(log, size);
            fs::remove(folder / name);
        }
        std::printf("  %-28s %d present, %d gone, %d not listed\n", fs::path(program).filename().c_str(), present, gone,
                    unlisted);
    } catch (const std::exception& e) {
        std::cerr << "glimlist-freshupload: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
