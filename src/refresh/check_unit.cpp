// The unit's own start: the refusal of root that the unit once left to a shell of its own,
// and the node's settings file read as systemd read it, so that a wrong one is named; and the
// log path the units' generator asks for.
#include "refresh/check_unit.h"

#include <cstdio>

#include "platform/check_seam.h"
#include "platform/refresh_seam.h"
#include "refresh/check_nodes.h"
#include "refresh/refresh.h"
#include "refresh/upload_log.h"

std::string UnitStartProblem(const std::string& unit, const std::string& node) {
    if (os::RunsAsSuperuser()) {
        return unit + " would run as root: name the owner of the host files with User= in a drop-in (systemctl edit " +
               unit + ")";
    }
    const NodeSettings settings = ReadNodeSettings(kNodesFolder, node);
    // systemd has read a file that this user may not: what it gave is all there is to go by.
    if (!settings.missing && !settings.readable) return {};
    return settings.problem.empty() ? std::string() : "* " + settings.problem;
}

int PrintLogPath(const std::vector<std::string>& given) {
    std::vector<std::string> words = given;
    std::string folder = kNodesFolder;
    if (words.size() == 3 && words[0] == "--nodes") {
        folder = words[1];
        words.erase(words.begin(), words.begin() + 2);
    }
    if (words.size() != 1) {
        os::ReportLine("* Syntax: glimlist-refresh --log-path [--nodes <Folder>] <Node>");
        return 2;
    }
    const NodeSettings settings = ReadNodeSettings(folder, words[0]);
    if (!settings.problem.empty()) {
        os::ReportLine("* " + settings.problem);
        return 2;
    }
    UseNodeEnvironment(settings);
    std::string problem;
    const std::string logDos = UploadLogName(words[0], problem);
    if (logDos.empty()) {
        os::ReportLine("* Node " + words[0] + "'s upload log cannot be found: " + problem);
        return 2;
    }
    const std::string path = NameOnDisk(logDos);
    // A path unit takes one line; a name with a control character in it cannot be watched so.
    if (os::ReportText(path) != path) {
        os::ReportLine("* Node " + words[0] + "'s upload log " + os::ReportText(path) +
                       " has a control character in its name");
        return 2;
    }
    return std::fputs((path + "\n").c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 2;
}
