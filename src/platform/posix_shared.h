// What the POSIX platform sources share among themselves: the DOS number of an errno and the
// pipe that wakes the refresh's waits.
#pragma once

#include <cstdint>

namespace os {

// The DOS error number for a failed call's errno.
std::uint16_t DosErrorOf(int error);

// The reading end of the pipe that wakes a wait: a stop asked for, or a child that ended.
int WakeReader();

// Empties that pipe.
void DrainWakes();

}  // namespace os
