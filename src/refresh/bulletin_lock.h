// The lock that makes two refreshes of one bulletin take turns: a lock file beside it, taken
// again while its name no longer leads to the file locked, and a wait for it that says so
// after a few seconds and gives up after a bound.
#pragma once

#include <cstdint>
#include <string_view>

#include "refresh/staging.h"

// What a wait for the lock gives when a stop was asked for meanwhile.
inline constexpr std::uint16_t kLockStopped = 255;
// What it gives when the bound passed with the lock still held by another.
inline constexpr std::uint16_t kLockViolation = 33;
// How long a refresh waits for the lock by default before it gives up, in seconds; the
// environment variable GLIMLIST_LOCK_WAIT sets another (1 to 86400).
inline constexpr int kLockWaitSeconds = 120;
// How long a refresh waits before it says that it waits.
inline constexpr int kSayWaitingMs = 3000;

// The seconds a value of GLIMLIST_LOCK_WAIT gives (1 to 86400), or 0 when it gives none.
int LockWaitOf(std::string_view given);

// How many seconds a refresh waits for the lock, as GLIMLIST_LOCK_WAIT or the default gives.
int LockWaitSeconds();

// Takes the lock of one bulletin (the lock file named lockDos, created when missing, one that
// may only be read serves too), waiting while another holds it (said once after a few
// seconds, with the holder where the system can tell, and given up with 33 after
// LockWaitSeconds), and taking it again as long as its name no longer leads to the file locked.
std::uint16_t LockBulletin(os::NameResolver& names, std::string_view lockDos, Staging& staging);

// Lets the bulletin's lock go.
void UnlockBulletin(Staging& staging);
