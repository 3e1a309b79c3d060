// What glimlist@<node>.service's own start checks before it refreshes, and the upload log the
// units' generator has glimlist@<node>.path watch: both from the node's settings file.
#pragma once

#include <string>
#include <vector>

// For the start of a unit (its name, glimlist@1.service say) for the node: why it must not
// refresh, in the sysop's words ("" when it may): it would run as root, or the node's
// settings file is missing or wrong, named with the word that is wrong.
std::string UnitStartProblem(const std::string& unit, const std::string& node);

// Runs the words after --log-path ([--nodes FOLDER] <Node>): prints the node's upload log as
// it is on this machine, for a path unit to watch; gives 0, or 2 with the reason on the report
// when the node's settings or its log cannot be found.
int PrintLogPath(const std::vector<std::string>& words);
