// The fork probe on Windows, where a death test starts a new process instead of forking.
#include "fork_probe.h"

bool ForkedChildRuns() { return true; }
