// What the POSIX platform sources share among themselves: errno in DOS numbers, the whole
// write, and the pipe that wakes the refresh's waits. Nothing outside src/platform includes
// it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/glimlist_seam.h"
#include "platform/refresh_seam.h"

struct stat;

namespace os {

// The DOS error number for a failed call's errno (ENOENT is decided by the caller).
std::uint16_t DosErrorOfErrno(int error);

// Writes all size bytes to the descriptor, again after an interrupted call; a write that
// stores nothing gives 101.
std::uint16_t WriteAll(int fd, const char* data, std::size_t size);

// The reading end of the pipe that wakes glimlist-refresh's waits: a stop asked for, or a
// child that ended.
int WakeReader();

// Empties that pipe.
void DrainWakes();

// The DOS error number for a failed call's errno, its words left in reason.
std::uint16_t FailedWith(std::string& reason, int error);

// What the refresh judges of a file or folder, from its stat(2).
EntryFacts FactsOfStat(const struct stat& st);

}  // namespace os
