// glimlist-refresh: puts a node's bulletin in place on a live host, whole and only after a
// good run of glimlist, once or (--watch) on every upload and at each midnight.
#include <cstdio>
#include <vector>

#include "platform/refresh_seam.h"
#include "refresh/check.h"
#include "refresh/check_unit.h"
#include "refresh/watch.h"
#include "text/command_words.h"

namespace {

constexpr const char* kUsage =
    "usage: glimlist-refresh [--watch] <Node> <Outfile> <Headerfile>\n"
    "       glimlist-refresh --check [--stale-after <Seconds>] [--nodes <Folder>] [<Node> <Outfile> <Headerfile>]\n"
    "       glimlist-refresh --help\n"
    "\n"
    "Runs the glimlist beside it to make node <Node>'s bulletin <Outfile> in a staging\n"
    "folder, and puts it in place of the shown one only when it is complete; --watch does so\n"
    "again on every upload and at each midnight until stopped. SYSTEM and GLIMLIST_DRIVE_<X>\n"
    "are read as glimlist reads them. --check says of each node whether its bulletin is whole\n"
    "and fresh (of every node of /etc/glimlist without the three words). See glimlist-refresh(1).\n";

}  // namespace

int main(int argc, char** argv) {
    os::StartConsole();
    os::StartStopHandling();
    std::vector<ShortText> words = CommandWords(os::CommandLineOf(argc, argv));
    // Asked for, the usage goes to standard output and the run ends well, touching nothing.
    if (words.size() == 1 && View(words.front()) == "--help")
        return std::fputs(kUsage, stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
    std::vector<std::string> strings;
    for (const ShortText& word : words) strings.push_back(ToString(word));
    if (!strings.empty() && (strings[0] == "--check" || strings[0] == "--log-path")) {
        const std::vector<std::string> rest(strings.begin() + 1, strings.end());
        return strings[0] == "--check" ? RunCheck(rest) : PrintLogPath(rest);
    }
    // Only glimlist@.service passes --unit: its start is refused for root and for a wrong node settings file.
    const std::string unit = words.size() >= 3 && strings[0] == "--unit" ? strings[1] : std::string();
    if (!unit.empty()) {
        if (std::string problem = UnitStartProblem(unit, strings[2]); !problem.empty()) {
            os::ReportLine(problem);
            return 2;
        }
        words.erase(words.begin(), words.begin() + 2);
    }
    bool watch = !words.empty() && View(words.front()) == "--watch";
    if (watch) words.erase(words.begin());
    if (watch) os::TimeReportLines();
    if (words.size() != 3) {
        os::ReportLine("* Syntax: glimlist-refresh [--watch] <Node> <Outfile> <Headerfile>");
        return 2;
    }
    RefreshJob job{ToString(words[0]), ToString(words[1]), ToString(words[2]), os::ProgramBeside("glimlist"), unit};
    std::string problem = StagingProblem(job.shown);
    if (!problem.empty()) {
        os::ReportLine("* " + problem);
        return 2;
    }
    return watch ? WatchAndRefresh(job) : RefreshWhileTheLogChanges(job);
}
