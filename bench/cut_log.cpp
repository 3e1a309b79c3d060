// glimlist-cutlog LOG KEEP DELAY_MS RUNS NODE PROGRAM...: how a run ends when the host cuts
// its upload log while the log is read, as a host that packs its log does. For each program
// (glimlist, the naive peer), RUNS times: the log is put back whole, the program is started
// on node NODE (NODE CUT.TXT HEADER.ANS, in the current folder, with the environment as it
// is), and DELAY_MS milliseconds later the log is cut to its first KEEP records. Prints, for
// each program, how many runs ended with 0 and "Done", how many with 100 and how many
// otherwise, and how many had ended before the cut (for them the cut tested nothing).
// The whole log is kept beside it as LOG.WHOLE while the program runs.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/records.h"
#include "start_run.h"

namespace {

namespace fs = std::filesystem;

struct Outcomes {
    int done = 0;       // exit code 0 and "Done" on the console
    int failed100 = 0;  // exit code 100
    int other = 0;      // anything else
    int early = 0;      // ended before the cut
};

long Number(const char* text) {
    std::string_view s(text);
    long value = -1;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size() || value < 0) {
        std::cerr << "glimlist-cutlog: not a number: " << text << "\n";
        std::exit(2);
    }
    return value;
}

// One run: the whole log back, the program started, the log cut after the delay.
void CutRun(const std::string& program, const std::string& node, const fs::path& log, const fs::path& whole,
            std::uintmax_t keepBytes, long delayMs, Outcomes& outcomes) {
    fs::copy_file(whole, log, fs::copy_options::overwrite_existing);
    pid_t pid = StartRun(program, node, "CUT.TXT", "CUT.OUT");
    if (pid < 0) throw fs::filesystem_error("fork", std::error_code(errno, std::generic_category()));
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
        ++outcomes.early;
    } else {
        fs::resize_file(log, keepBytes);
        waitpid(pid, &status, 0);
    }
    std::ifstream in("CUT.OUT", std::ios::binary);
    std::string console((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 0 && console.find("Done") != std::string::npos) {
        ++outcomes.done;
    } else if (code == 100) {
        ++outcomes.failed100;
    } else {
        ++outcomes.other;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::cerr << "usage: glimlist-cutlog LOG KEEP DELAY_MS RUNS NODE PROGRAM...\n";
        return 2;
    }
    const fs::path log = argv[1];
    const std::uintmax_t keepBytes = static_cast<std::uintmax_t>(Number(argv[2])) * kUploadRecordSize;
    const long delayMs = Number(argv[3]);
    const long runs = Number(argv[4]);
    const std::string node = argv[5];
    const fs::path whole = log.string() + ".WHOLE";
    try {
        fs::copy_file(log, whole, fs::copy_options::overwrite_existing);
        std::cout << "the log (" << fs::file_size(whole) / kUploadRecordSize << " records) cut to " << argv[2]
                  << " records " << delayMs << " ms into each of " << runs << " runs:\n";
        for (int p = 6; p < argc; ++p) {
            Outcomes outcomes;
            for (long r = 0; r < runs; ++r) CutRun(argv[p], node, log, whole, keepBytes, delayMs, outcomes);
            std::printf(
                "  %-28s %2d of %ld ended with 0 and Done, %d with 100, %d otherwise; %d ended before the cut\n",
                fs::path(argv[p]).filename().c_str(), outcomes.done, runs, outcomes.failed100, outcomes.other,
                outcomes.early);
        }
        fs::copy_file(whole, log, fs::copy_options::overwrite_existing);
        fs::remove(whole);
    } catch (const std::exception& e) {
        std::cerr << "glimlist-cutlog: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
