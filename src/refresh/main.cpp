// glimlist-refresh: puts a node's bulletin in place on a live host, whole and only after a
// good run of glimlist, once or (--watch) on every upload and at each midnight.
#include <vector>

#include "driver/run.h"
#include "platform/refresh_seam.h"
#include "refresh/watch.h"

int main(int argc, char** argv) {
    os::StartConsole();
    os::StartStopHandling();
    std::vector<ShortText> words = CommandWords(os::CommandLineOf(argc, argv));
    bool watch = !words.empty() && View(words.front()) == "--watch";
    if (watch) words.erase(words.begin());
    if (words.size() != 3) {
        os::ReportLine("* Syntax: glimlist-refresh [--watch] <Node> <Outfile> <Headerfile>");
        return 2;
    }
    RefreshJob job{ToString(words[0]), ToString(words[1]), ToString(words[2]), os::ProgramBeside("glimlist")};
    std::string problem = StagingProblem(job.shown);
    if (!problem.empty()) {
        os::ReportLine("* " + problem);
        return 2;
    }
    return watch ? WatchAndRefresh(job) : RefreshWhileTheLogChanges(job);
}
