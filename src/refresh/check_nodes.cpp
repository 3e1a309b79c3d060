// Reading a node's settings file as systemd's EnvironmentFile= reads it: NAME=value lines,
// '#' and ';' comments, values in single quotes as they stand, in double quotes with the
// shell's backslash escapes; and saying in the sysop's words which line or name is wrong.
#include "refresh/check_nodes.h"

#include "platform/check_seam.h"
#include "refresh/bulletin_lock.h"
#include "refresh/refresh.h"

namespace {

constexpr std::string_view kEnding = ".conf";
constexpr std::string_view kDrivePrefix = "GLIMLIST_DRIVE_";
// The longest settings file read: far more than any node's few lines.
constexpr std::uint64_t kLongestFile = 64 * 1024;

std::string Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t") + 1 - first));
}

bool IsDriveName(std::string_view name) {
    return name.size() == kDrivePrefix.size() + 1 && name.starts_with(kDrivePrefix) && name.back() >= 'A' &&
           name.back() <= 'Z';
}

// The value of a NAME=value line as systemd takes it, or why it would be taken otherwise
// than written (in problem).
std::string ValueOf(const std::string& name, std::string_view raw, std::string& problem) {
    const std::string text = Trimmed(raw);
    if (text.empty() || (text.front() != '\'' && text.front() != '"')) {
        if (text.find('\\') != std::string::npos) {
            problem = name + "=" + text +
                      " holds a backslash outside quotes, which systemd drops: put the value in single quotes";
        }
        return text;
    }
    const char quote = text.front();
    std::string value;
    std::size_t at = 1;
    for (; at < text.size() && text[at] != quote; ++at) {
        // In double quotes a backslash escapes only what the shell would: " \ ` $.
        if (quote == '"' && text[at] == '\\' && at + 1 < text.size() &&
            std::string_view("\"\\`$").find(text[at + 1]) != std::string_view::npos) {
            ++at;
        }
        value += text[at];
    }
    if (at >= text.size()) {
        problem = "the value of " + name + " has no closing quote (" + std::string(1, quote) + ")";
    } else if (at + 1 != text.size()) {
        problem = "the value of " + name + " goes on after its closing quote: " + text;
    }
    return value;
}

// What is wrong in one line of the file ("" for none); the setting it makes goes in settings.
std::string LineProblem(const std::string& line, NodeSettings& settings) {
    const std::string text = Trimmed(line);
    if (text.empty() || text.front() == '#' || text.front() == ';') return {};
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) return "\"" + text + "\" is no NAME=value setting";
    const std::string name = Trimmed(text.substr(0, equals));
    std::string problem;
    const std::string value = ValueOf(name, text.substr(equals + 1), problem);
    if (!problem.empty()) return problem;
    if (name == "GLIMLIST_OUTFILE") {
        settings.shown = value;
    } else if (name == "GLIMLIST_HEADERFILE") {
        settings.header = value;
    } else if (name == "GLIMLIST_LOCK_WAIT") {
        if (LockWaitOf(value) == 0) return name + "=" + value + " is no number of seconds from 1 to 86400";
        settings.environment.emplace_back(name, value);
    } else if (name.starts_with("GLIMLIST_") && !IsDriveName(name)) {
        return name +
               " is no setting glimlist knows (SYSTEM, GLIMLIST_DRIVE_<X>, GLIMLIST_OUTFILE, "
               "GLIMLIST_HEADERFILE, GLIMLIST_LOCK_WAIT)";
    } else {
        if (IsDriveName(name)) {
            os::NameResolver names;
            std::int64_t when = 0;
            std::string reason;
            if (std::uint16_t error = os::LastWrittenAt(names, value, when, reason)) {
                return name + " names the folder " + value + ", which cannot be reached (" + ErrorText(error, reason) +
                       ")";
            }
        }
        settings.environment.emplace_back(name, value);
    }
    return {};
}

// What the node needs that the file does not set ("" when it sets it all).
std::string MissingName(const NodeSettings& settings) {
    bool system = false;
    for (const auto& [name, value] : settings.environment) system = system || (name == "SYSTEM" && !value.empty());
    if (!system) return "SYSTEM (the host's system directory)";
    if (settings.shown.empty()) return "GLIMLIST_OUTFILE (the bulletin's DOS name)";
    if (settings.header.empty()) return "GLIMLIST_HEADERFILE (the header's DOS name)";
    return {};
}

}  // namespace

NodeSettings ReadNodeSettings(const std::string& folder, const std::string& node) {
    NodeSettings settings;
    settings.node = node;
    settings.file = folder + "/" + node + std::string(kEnding);
    os::NameResolver names;
    os::File file;
    if (std::uint16_t error = os::OpenForReading(names, settings.file, file)) {
        settings.missing = error == os::kFileNotFound || error == os::kPathNotFound;
        settings.problem = settings.file + ", the settings of node " + node + ", " +
                           (settings.missing ? "is missing" : "cannot be read") + " (" + ErrorText(error) + ")";
        return settings;
    }
    std::string bytes;
    char chunk[4096];
    std::size_t got = 0;
    std::uint16_t error = 0;
    while ((error = os::ReadFromFile(file, chunk, sizeof chunk, got)) == 0 && got > 0 && bytes.size() < kLongestFile) {
        bytes.append(chunk, got);
    }
    os::CloseOpenFile(file);
    if (error != 0) {
        settings.problem =
            settings.file + ", the settings of node " + node + ", cannot be read (" + ErrorText(error) + ")";
        return settings;
    }
    settings.readable = true;
    int number = 0;
    for (std::size_t at = 0; at < bytes.size() && settings.problem.empty();) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ++number;
        if (std::string problem = LineProblem(line, settings); !problem.empty()) {
            settings.problem = settings.file + ", line " + std::to_string(number) + ": " + problem;
        }
        at = end + 1;
    }
    if (settings.problem.empty()) {
        if (std::string name = MissingName(settings); !name.empty())
            settings.problem = settings.file + " sets no " + name;
    }
    return settings;
}

std::vector<std::string> NodesIn(const std::string& folder, std::string& problem) {
    std::vector<std::string> files, nodes;
    std::string reason;
    if (std::uint16_t error = os::FilesInFolder(folder, kEnding, files, reason)) {
        problem = "cannot list the nodes' settings in " + folder + " (" + ErrorText(error, reason) + ")";
        return nodes;
    }
    for (const std::string& name : files) nodes.push_back(name.substr(0, name.size() - kEnding.size()));
    if (nodes.empty()) problem = "no node is set up: " + folder + " holds no <node>.conf";
    return nodes;
}

void UseNodeEnvironment(const NodeSettings& settings) {
    os::SetEnvironmentValue("SYSTEM", "");
    for (const std::string& name : os::EnvironmentNamesFrom(kDrivePrefix)) os::SetEnvironmentValue(name, "");
    for (const auto& [name, value] : settings.environment) os::SetEnvironmentValue(name, value);
}
