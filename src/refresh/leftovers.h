// The staging folders that refreshes ended by force left beside a bulletin, and the rule of
// which of them the next refresh may remove: only what a refresh made.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/refresh_seam.h"

// Why the folder (its facts, and those of what it holds) is not one a refresh made and left,
// in the sysop's words ("" when it is one): a refresh's folder is this user's, 0700 where the
// system has permission bits, and holds nothing but its bulletin NEW, an ordinary file of this
// user's with one name and, where the system has them, the permission bits 0600.
std::string WhyNoLeftover(const os::EntryFacts& folder,
                          const std::vector<std::pair<std::string, os::EntryFacts>>& entries);

// Removes the leftovers among the entries with a staging folder's name in the folder dir (as
// ResolveName names folders) that no refresh holds any more, and says of each other one why it
// is left.
void SweepLeftovers(const std::string& dir);
