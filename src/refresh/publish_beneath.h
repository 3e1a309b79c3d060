// The rename over the shown bulletin, made in the folder that a walk through trusted links
// holds, so that no folder on the way replaced meanwhile leads it elsewhere.
#pragma once

#include <cstdint>
#include <string>

#include "platform/refresh_seam.h"
#include "refresh/staging.h"

// PublishStaging into the folder that the shown bulletin's name (shownFile, as this system
// names it; shownDos as the host does) leads to through trusted links now: a link on the way
// that the rule does not trust, or a way that no longer reaches a folder, gives its error
// with the reason in staging, and nothing is renamed. A note names the file as walked.
std::uint16_t PublishBeneath(os::NameResolver& names, Staging& staging, const std::string& shownFile,
                             const std::string& shownDos, std::string& note);
