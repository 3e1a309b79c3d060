// Where a node's upload log is, found as glimlist finds it: SYSTEM, Config.<node>, UploadDir;
// and why glimlist took a log that is there for missing.
#pragma once

#include <string>

#include "platform/platform.h"

// The DOS name of the node's upload log (UploadDir + "\Upload.dat"); "" with the reason in
// problem when SYSTEM is not set or the node's configuration cannot be read.
std::string UploadLogName(const std::string& node, std::string& problem);

// Why an open of one of the host's files asking for read and write access is refused, in the
// sysop's words ("" when it is not refused, or the file is not there).
std::string HostFileRefusal(os::HostFileAccess access);

// Why glimlist could not open the node's upload log although it is there, in the sysop's
// words: what is missing of the read and write access it asks for ("" when the log is not
// there, cannot be found, or would open now).
std::string UnopenedLogProblem(const std::string& node);
