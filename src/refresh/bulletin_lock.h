// The lock that makes two refreshes of one bulletin take turns: a lock file beside it, taken
// again while its name no longer leads to the file locked.
#pragma once

#include <cstdint>
#include <string_view>

#include "refresh/staging.h"

// What a wait for the lock gives when a stop was asked for meanwhile.
inline constexpr std::uint16_t kLockStopped = 255;
// Takes the lock of one bulletin (the lock file named lockDos, created when missing, one that
// may only be read serves too), waiting while another holds it, and taking it again as long
// as its name no longer leads to the file locked.
std::uint16_t LockBulletin(os::NameResolver& names, std::string_view lockDos, Staging& staging);

// Lets the bulletin's lock go.
void UnlockBulletin(Staging& staging);
