// Refreshing as the upload log changes: once with runs again for changes during a run, or
// (--watch) on every change and at each new day, bursts waited out.
#include "refresh/watch.h"

#include <algorithm>

#include "platform/refresh_seam.h"
#include "refresh/upload_log.h"

namespace {

// A burst of appends is one run: after a change, the run waits until the log has been
// quiet this long, or until the longest wait has passed while the host keeps writing.
constexpr int kQuietMs = 100;
constexpr int kLongestSettleMs = 1000;
// How long one wait lasts at most: a log that cannot be watched is looked at each second,
// a watched one each minute as a safety net.
constexpr int kPollMs = 1000;
constexpr int kLongestWaitMs = 60000;
// Waking a little past midnight, so that glimlist's own reading of the date is the new day's.
constexpr int kPastMidnightMs = 200;

bool SameDay(const os::LocalDate& a, const os::LocalDate& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

// The log's state now, its folder listings read anew.
std::string LogState(const std::string& logDos) {
    os::NameResolver names;
    return os::FileStateOf(names, logDos);
}

// Waits out a burst of changes; false when a stop was asked for meanwhile.
bool Settle(os::Watch& watch) {
    std::int64_t until = os::SteadyMilliseconds() + kLongestSettleMs;
    while (os::SteadyMilliseconds() < until) {
        os::WatchEvent event = os::WaitForChange(watch, kQuietMs);
        if (event == os::WatchEvent::Stop) return false;
        if (event == os::WatchEvent::Quiet) return true;
    }
    return true;
}

}  // namespace

int RefreshWhileTheLogChanges(const RefreshJob& job) {
    std::string problem;
    const std::string logDos = UploadLogName(job.node, problem);
    os::Watch none;
    int status = 0;
    // Under systemd the path unit does not watch while this runs, so every change meanwhile
    // is this run's to catch; the service's start timeout ends a host that never stops.
    while (!os::StopAsked()) {
        const std::string seen = logDos.empty() ? std::string() : LogState(logDos);
        status = RefreshBulletin(job);
        if (logDos.empty() || LogState(logDos) == seen || !Settle(none)) break;
        os::ReportLine("* The upload log changed during the run: once more");
    }
    return status;
}

int WatchAndRefresh(const RefreshJob& job) {
    std::string problem;
    const std::string logDos = UploadLogName(job.node, problem);
    if (logDos.empty()) {
        os::ReportLine("* Cannot watch node " + job.node + "'s upload log: " + problem);
        return 1;
    }
    os::Watch watch;
    os::NameResolver names;
    if (std::uint16_t error = os::StartWatch(names, logDos, watch)) {
        os::ReportLine("* Cannot watch the folder of " + NameOnDisk(logDos) + " (error " + std::to_string(error) +
                       "): it is looked at every second instead");
    }
    os::ReportLine("* Watching " + NameOnDisk(logDos) + " for " + NameOnDisk(job.shown));
    bool due = true;
    std::string seen;
    os::LocalDate day;
    while (!os::StopAsked()) {
        if (due) {
            due = false;
            seen = LogState(logDos);
            day = os::Today();
            RefreshBulletin(job);
            if (os::StopAsked()) break;
            // A change during the run: once more, when the burst is over.
            if (LogState(logDos) != seen) {
                if (!Settle(watch)) break;
                due = true;
                continue;
            }
        }
        std::int64_t wait = std::min<std::int64_t>(os::MillisecondsToMidnight() + kPastMidnightMs,
                                                   watch.handle >= 0 ? kLongestWaitMs : kPollMs);
        os::WatchEvent event = os::WaitForChange(watch, static_cast<int>(wait));
        if (event == os::WatchEvent::Stop) break;
        if (event == os::WatchEvent::Changed && !Settle(watch)) break;
        due = !SameDay(os::Today(), day) || LogState(logDos) != seen;
    }
    os::EndWatch(watch);
    os::ReportLine("* Stopped watching node " + job.node);
    return 0;
}
