// The lock of one bulletin: the lock file opened, waited for in short pauses that a stop cuts
// short, said once the wait is long and given up at its bound, and taken again where its name
// no longer leads to the file locked.
#include "refresh/bulletin_lock.h"

#include <algorithm>
#include <string>

namespace {

// How often the lock is taken again because its name no longer led to the file locked. A
// lock file that keeps being removed beyond that cannot stop the refresh: it goes on with the
// lock it has, its bulletin its own either way in its staging folder.
constexpr int kLockTries = 100;
// The pauses between tries for a held lock: short at first, for a refresh that ends soon.
constexpr int kFirstPauseMs = 5;
constexpr int kLongestPauseMs = 100;
constexpr int kMostWaitSeconds = 86400;

// Waits for the lock of the open lock file; the file is closed unless the lock is taken.
std::uint16_t WaitForLock(const std::string& path, std::intptr_t& fd, Staging& staging) {
    const std::int64_t start = os::SteadyMilliseconds();
    const std::int64_t bound = std::int64_t{LockWaitSeconds()} * 1000;
    bool said = false;
    for (int pause = kFirstPauseMs;; pause = std::min(pause * 2, kLongestPauseMs)) {
        std::uint16_t error = 0;
        const os::LockTry tried = os::TryLockFile(fd, error, staging.reason);
        if (tried == os::LockTry::Taken) return 0;
        if (tried == os::LockTry::Failed) {
            os::CloseHandleOf(fd);
            return error;
        }
        const std::int64_t waited = os::SteadyMilliseconds() - start;
        // Said before a give-up too: a refresh held up past both marks between two tries
        // (a loaded machine) still tells why it waited.
        if (!said && waited >= kSayWaitingMs) {
            said = true;
            const std::string holder = os::LockHolder(fd);
            os::ReportLine("* Waiting for the lock " + path + (holder.empty() ? "" : ", held by " + holder) +
                           ": another refresh of this bulletin runs, or something else holds it; given up after " +
                           std::to_string(LockWaitSeconds()) + " seconds");
        }
        if (waited >= bound) {
            const std::string holder = os::LockHolder(fd);
            os::CloseHandleOf(fd);
            staging.reason = "it stayed locked for " + std::to_string(LockWaitSeconds()) + " seconds" +
                             (holder.empty() ? "" : ", by " + holder);
            return kLockViolation;
        }
        if (!os::PauseUnlessStopped(pause)) {
            os::CloseHandleOf(fd);
            staging.reason = "asked to stop";
            return kLockStopped;
        }
    }
}

// Takes the lock at the name until the name still leads to the file locked once it is held.
std::uint16_t LockAt(const std::string& path, Staging& staging) {
    for (int tries = 0; tries < kLockTries; ++tries) {
        std::intptr_t fd = -1;
        bool ordinary = true;
        if (std::uint16_t error = os::OpenLockFile(path, fd, ordinary, staging.reason)) return error;
        if (!ordinary) {
            staging.reason = "it is no ordinary file";  // a FIFO or device
            return os::kAccessDenied;
        }
        if (std::uint16_t error = WaitForLock(path, fd, staging)) return error;
        if (os::StillLeadsTo(path, fd, false) || tries + 1 == kLockTries) {
            staging.lock = fd;
            staging.lockPath = path;
            return 0;
        }
        os::CloseHandleOf(fd);  // removed or replaced while it was waited for: the one there now counts
    }
    return 0;
}

}  // namespace

int LockWaitOf(std::string_view given) {
    if (given.empty() || given.size() > 5 || given.find_first_not_of("0123456789") != std::string_view::npos) return 0;
    const int seconds = std::stoi(std::string(given));
    return seconds >= 1 && seconds <= kMostWaitSeconds ? seconds : 0;
}

int LockWaitSeconds() {
    const int seconds = LockWaitOf(os::EnvironmentValue("GLIMLIST_LOCK_WAIT"));
    return seconds != 0 ? seconds : kLockWaitSeconds;
}

std::uint16_t LockBulletin(os::NameResolver& names, std::string_view lockDos, Staging& staging) {
    return LockAt(os::ResolveName(names, lockDos).path, staging);
}

void UnlockBulletin(Staging& staging) { os::CloseHandleOf(staging.lock); }
