// Where a node's upload log is, found as glimlist finds it: SYSTEM, Config.<node>, UploadDir.
#pragma once

#include <string>

// The DOS name of the node's upload log (UploadDir + "\Upload.dat"); "" with the reason in
// problem when SYSTEM is not set or the node's configuration cannot be read.
std::string UploadLogName(const std::string& node, std::string& problem);
