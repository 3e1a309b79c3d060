// What the POSIX platform sources share among themselves: errno in DOS numbers, the whole
// write, and the resolver glimlist's file calls use. Nothing outside src/platform includes it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace os {

// The DOS error number for a failed call's errno (ENOENT is decided by the caller).
std::uint16_t DosErrorOfErrno(int error);

// Writes all size bytes to the descriptor, again after an interrupted call; a write that
// stores nothing gives 101.
std::uint16_t WriteAll(int fd, const char* data, std::size_t size);

// The resolver the name-taking file calls share: one for the process, which is one run.
NameResolver& RunNames();

}  // namespace os
