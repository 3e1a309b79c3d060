// Refreshing as the upload log changes: once with runs again for changes during a run and
// for a record the host was still writing, or (--watch) on every change and at each new day,
// bursts waited out.
#include "refresh/watch.h"

#include <algorithm>

#include "platform/refresh_seam.h"
#include "refresh/log_watch.h"
#include "refresh/refresh.h"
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
// For a log that ends inside a record (glimlist's exit status os::kShortRecordRead), which a
// host writes in pieces: the refresh waits this long for the rest, and tries for this long in all.
constexpr int kCutRecordWaitMs = 15000;
constexpr int kCutRecordTryMs = 60000;
// A one-shot refresh runs again for a change during its run at most this often in all, and
// begins no run again after this long.
constexpr int kMostRunsOnce = 10;
constexpr std::int64_t kMostRunningMs = 60000;
// What the refresh says when the time for trying is up.
constexpr std::string_view kCutRecordTriedOut = "* The upload log has ended inside a record for a minute: no more runs";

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

// Waits until the log is no longer as seen, watching its folder (looking every second where
// it cannot be watched); false when the time runs out or a stop is asked for first.
bool WaitForTheLogToChange(const std::string& logDos, const std::string& seen, std::int64_t until) {
    os::Watch watch;
    os::NameResolver names;
    StartLogWatch(names, logDos, watch);
    bool changed = false;
    // Looked at once the watch is on, so that no change between the run and the watch is lost.
    while (!(changed = LogState(logDos) != seen)) {
        std::int64_t left = until - os::SteadyMilliseconds();
        if (left <= 0) break;
        if (os::WaitForChange(watch, static_cast<int>(std::min<std::int64_t>(left, kPollMs))) == os::WatchEvent::Stop)
            break;
    }
    os::EndWatch(watch);
    return changed;
}

// After a run that found the log ending inside a record (the host writes a record in pieces;
// DOSBox holds them until it closes the log): true when the host has written to the log
// since, its burst waited out, for another run; false, the reason reported, when the wait or
// the time for trying is up, or a stop was asked for.
bool AwaitTheRestOfTheRecord(const std::string& logDos, const std::string& seen, std::int64_t cutSince) {
    const std::int64_t now = os::SteadyMilliseconds();
    if (now - cutSince >= kCutRecordTryMs) {
        os::ReportLine(kCutRecordTriedOut);
        return false;
    }
    os::ReportLine("* The upload log ends inside a record: once more when the host has written to it");
    const bool tryEnds = cutSince + kCutRecordTryMs < now + kCutRecordWaitMs;
    if (!WaitForTheLogToChange(logDos, seen, tryEnds ? cutSince + kCutRecordTryMs : now + kCutRecordWaitMs)) {
        if (os::StopAsked()) return false;
        os::ReportLine(tryEnds ? kCutRecordTriedOut : "* The upload log did not change for 15 seconds: no more runs");
        return false;
    }
    os::Watch none;
    if (!Settle(none)) return false;
    os::ReportLine("* The host wrote to the upload log: once more");
    return true;
}

// Says what the watch of the log's folder is now, where that is news: set up again (see
// WatchNewsLine), on a folder above while the log's folder is missing, or, when nothing can be
// watched, polled and why.
void ReportWatch(const std::string& logDos, const os::Watch& watch, std::uint16_t error, WatchNews news, bool first) {
    if (error != 0) {
        os::ReportLine("* Cannot watch the folder of " + NameOnDisk(logDos) + (first ? "" : " any more") + " (" +
                       ErrorText(error) + "): it is looked at every second instead");
        return;
    }
    const std::string line = WatchNewsLine(first ? WatchNews::Restored : news, watch, NameOnDisk(logDos));
    if (!line.empty() && (!first || watch.watched != watch.folder)) os::ReportLine(line);
}

// The log's folder removed, made anew, renamed or replaced: the watch follows it, before the
// log is looked at again, so that nothing written meanwhile is missed. error is the watch's
// last, which is said again only when it changes.
void FollowTheFolder(const std::string& logDos, os::Watch& watch, std::uint16_t& error) {
    os::NameResolver now;
    const std::uint16_t was = error;
    const WatchNews news = FollowLogWatch(now, logDos, watch, error);
    if (news != WatchNews::None && (error == 0 || error != was)) ReportWatch(logDos, watch, error, news, false);
}

}  // namespace

int RefreshWhileTheLogChanges(const RefreshJob& job) {
    std::string problem;
    const std::string logDos = UploadLogName(job.node, problem);
    os::Watch none;
    int status = 0;
    std::int64_t cutSince = -1;  // when the runs began to find the log ending inside a record
    const std::int64_t firstRun = os::SteadyMilliseconds();
    int runs = 0;  // the runs so far
    // Under systemd the path unit does not watch while this runs, so every change meanwhile
    // is this run's to catch; the service's start timeout ends a host that never stops.
    while (!os::StopAsked()) {
        const std::string seen = logDos.empty() ? std::string() : LogState(logDos);
        status = RefreshBulletin(job);
        if (logDos.empty()) break;
        if (status != os::kShortRecordRead) {
            cutSince = -1;
        } else if (cutSince < 0) {
            cutSince = os::SteadyMilliseconds();
        }
        if (LogState(logDos) != seen && (cutSince < 0 || os::SteadyMilliseconds() - cutSince < kCutRecordTryMs)) {
            // A log that never stops changing (a flood of uploads) must not keep a one-shot
            // refresh running: each whole bulletin is put in place, and after the bound the
            // next change is the next refresh's (or --watch's).
            if (++runs >= kMostRunsOnce || os::SteadyMilliseconds() - firstRun >= kMostRunningMs) {
                os::ReportLine("* The upload log kept changing for " + std::to_string(runs) + " runs in " +
                               std::to_string((os::SteadyMilliseconds() - firstRun) / 1000) +
                               " seconds: no more runs (at most " + std::to_string(kMostRunsOnce) + " runs or " +
                               std::to_string(kMostRunningMs / 1000) + " seconds; --watch follows every change)");
                break;
            }
            if (!Settle(none)) break;
            os::ReportLine("* The upload log changed during the run: once more");
            continue;
        }
        if (cutSince < 0 || !AwaitTheRestOfTheRecord(logDos, seen, cutSince)) break;
    }
    return os::StopAsked() ? 128 + os::StopSignal() : status;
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
    std::uint16_t error = StartLogWatch(names, logDos, watch);
    ReportWatch(logDos, watch, error, WatchNews::None, true);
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
                FollowTheFolder(logDos, watch, error);
                due = true;
                continue;
            }
        }
        std::int64_t wait = std::min<std::int64_t>(os::MillisecondsToMidnight() + kPastMidnightMs,
                                                   watch.handle >= 0 ? kLongestWaitMs : kPollMs);
        os::WatchEvent event = os::WaitForChange(watch, static_cast<int>(wait));
        if (event == os::WatchEvent::Stop) break;
        if (event == os::WatchEvent::Changed && !Settle(watch)) break;
        FollowTheFolder(logDos, watch, error);
        due = !SameDay(os::Today(), day) || LogState(logDos) != seen;
    }
    os::EndWatch(watch);
    os::ReportLine("* Stopped watching node " + job.node);
    return 0;
}
