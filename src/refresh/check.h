// glimlist-refresh --check: each node's bulletin looked at as a monitoring tool wants it, one
// line a node and the exit code Nagios and Icinga plugins give (0 well, 1 stale, 2 cannot be
// made, 3 a wrong command line).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "refresh/refresh.h"

// How a node stands, in the plugins' order: the exit code of a check of it alone.
enum class Health { Well = 0, Stale = 1, Broken = 2 };

// One node's line and how it stands.
struct NodeHealth {
    Health health = Health::Well;
    std::string line;
};

// How long the upload log may have changed after the bulletin was made, and a refresh have
// held the bulletin's lock, before the bulletin counts as stale: 30 s unless told otherwise.
inline constexpr std::int64_t kDefaultStaleAfterMs = 30000;

// Looks at the node's bulletin as the job names it (the environment as glimlist reads it):
// whether it is whole and fresh (made after the upload log's last change, or the log unchanged
// since), how old it is, how many of today's uploads it lists, and each thing wrong.
NodeHealth CheckNode(const RefreshJob& job, std::int64_t staleAfterMs);

// Runs the check the words after --check ask for ([--stale-after SECONDS] [--nodes FOLDER]
// and the three words, or none for every node of the folder): prints a line a node on
// standard output and gives the exit code of the worst.
int RunCheck(const std::vector<std::string>& words);
