// The refresh that follows the upload log: once, with a run again for an upload that came
// during a run; or (--watch) on every change of the log and at each local midnight, until the
// sysop or the system asks it to stop.
#pragma once

#include "refresh/refresh.h"

// Refreshes once, and again as long as the node's upload log changed during the run before
// (10 runs or a minute at most), or, after a run that found the log ending inside a record,
// once the host has written to it (within 15 seconds each time and a minute in all); gives
// the last run's exit status, or 128 + the signal after a stop. Where the log cannot be
// found, one run.
int RefreshWhileTheLogChanges(const RefreshJob& job);

// Refreshes at once, then on every change of the upload log and at each new day; gives 0
// after a stop, 1 when the upload log cannot be found.
int WatchAndRefresh(const RefreshJob& job);
