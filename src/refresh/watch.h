// The refresh that keeps running: a new bulletin when the node's upload log changes and at
// each local midnight, until the sysop or the system asks it to stop.
#pragma once

#include "refresh/refresh.h"

// Refreshes at once, then on every change of the upload log and at each new day; gives 0
// after a stop, 1 when the upload log cannot be found.
int WatchAndRefresh(const RefreshJob& job);
