// The nodes a machine is set up for: each node's settings file in /etc/glimlist (<node>.conf,
// as glimlist@<node>.service reads it), read as systemd reads it, and what is wrong in it.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Where the units find each node's settings: <node>.conf in this folder.
inline constexpr const char* kNodesFolder = "/etc/glimlist";

// One node's settings as its file gives them.
struct NodeSettings {
    std::string file;    // the settings file, as read
    std::string node;    // the node it is for: the file's name less ".conf"
    std::string shown;   // GLIMLIST_OUTFILE, the bulletin the callers are shown
    std::string header;  // GLIMLIST_HEADERFILE
    std::vector<std::pair<std::string, std::string>> environment;  // SYSTEM, GLIMLIST_DRIVE_<X> and the rest
    bool missing = false;                                          // the file is not there
    bool readable = false;                                         // the file could be read
    std::string problem;  // what is wrong, naming the file and the word; "" when nothing
};

// Node node's settings from folder/<node>.conf, with the first thing wrong in them: a file
// missing or unreadable, a line that is no NAME=value, a GLIMLIST_ name glimlist does not
// know, a value that systemd would read otherwise than written, a name the node needs that
// is not set, a drive folder that is not there.
NodeSettings ReadNodeSettings(const std::string& folder, const std::string& node);

// The nodes of folder (each <node>.conf, in order); "" or why the folder cannot be listed.
std::vector<std::string> NodesIn(const std::string& folder, std::string& problem);

// Puts the node's environment in place of this program's SYSTEM and GLIMLIST_DRIVE_<X>, for
// the look at that node and the glimlist it starts.
void UseNodeEnvironment(const NodeSettings& settings);
