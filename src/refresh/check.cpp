// A node's health: the upload log and the header there and readable, the shown bulletin
// whole, made after the log's last change and on the day it is shown, its lock not held for
// long; said in the words of a refresh, one line a node.
#include "refresh/check.h"

#include <algorithm>
#include <cstdio>

#include "platform/check_seam.h"
#include "platform/refresh_seam.h"
#include "refresh/check_bulletin.h"
#include "refresh/check_nodes.h"
#include "refresh/staging_name.h"
#include "refresh/upload_log.h"

namespace {

constexpr const char* kCheckSyntax =
    "* Syntax: glimlist-refresh --check [--stale-after <Seconds>] [--nodes <Folder>] [<Node> <Outfile> <Headerfile>]";
// The exit code of a check that could not look at anything: the plugins' UNKNOWN.
constexpr int kUnknown = 3;

// A span of time as a sysop reads it: seconds, minutes, hours or days.
std::string Span(std::int64_t ms) {
    const std::int64_t s = std::max<std::int64_t>(ms, 0) / 1000;
    if (s < 120) return std::to_string(s) + " s";
    if (s < 120 * 60) return std::to_string(s / 60) + " min";
    if (s < 48 * 3600) return std::to_string(s / 3600) + " h";
    return std::to_string(s / 86400) + " days";
}

bool SameDay(const os::LocalDate& a, const os::LocalDate& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

// What a node's look found: how it stands and each thing wrong, in the order found.
struct Findings {
    Health health = Health::Well;
    std::vector<std::string> wrong;
    std::string note;  // said of a node that is well, when there is news (a refresh due)
};

void Found(Findings& findings, Health health, std::string what) {
    findings.health = std::max(findings.health, health);
    findings.wrong.push_back(std::move(what));
}

// The upload log (its DOS name in logDos): there, readable as glimlist opens it, and when it
// last changed (-1 unknown).
std::int64_t LookAtLog(const RefreshJob& job, std::string& logDos, Findings& findings) {
    std::string problem;
    logDos = UploadLogName(job.node, problem);
    if (logDos.empty()) {
        Found(findings, Health::Broken, "node " + job.node + "'s upload log cannot be found: " + problem);
        return -1;
    }
    os::NameResolver names;
    const std::string logFile = NameOnDisk(logDos);
    std::int64_t changed = -1;
    std::string reason;
    if (std::uint16_t error = os::LastWrittenAt(names, logDos, changed, reason)) {
        const bool gone = error == os::kFileNotFound || error == os::kPathNotFound;
        Found(findings, Health::Broken,
              "the upload log " + logFile + (gone ? " is missing" : " cannot be looked at") + " (" +
                  ErrorText(error, reason) + "): glimlist makes no bulletin");
        return -1;
    }
    os::File log;
    if (std::uint16_t error = os::OpenHostFile(names, logDos, log)) {
        const std::string why = UnopenedLogProblem(job.node);
        Found(findings, Health::Broken,
              why.empty() ? "the upload log " + logFile + " cannot be opened (" + ErrorText(error) + ")" : why);
        return -1;
    }
    os::CloseOpenFile(log);
    return changed;
}

// How a bulletin's lock stands: since when a refresh holds it, as far as can be told.
struct LockHeld {
    std::int64_t since = -1;  // when its holder made its staging folder; -1 when not held, or unknown
    std::string by;           // the holder in the sysop's words, where the system tells
};

// Whether a refresh holds the lock file named lockPath now (it is not made when missing), and
// since when: its holder makes a staging folder beside the shown bulletin right after it has
// the lock, and holds that too. Takes the lock for no longer than one try.
LockHeld BulletinLockHeld(const std::string& lockPath, const std::string& shownFile) {
    LockHeld held;
    if (!os::FactsOfFile(lockPath).ordinary) return held;
    std::intptr_t lock = -1;
    bool ordinary = false;
    std::string reason;
    std::uint16_t error = 0;
    if (os::OpenLockFile(lockPath, lock, ordinary, reason) != 0) return held;
    const bool busy = ordinary && os::TryLockFile(lock, error, reason) == os::LockTry::Busy;
    if (busy) held.by = os::LockHolder(lock);
    os::CloseHandleOf(lock);
    if (!busy) return held;
    const std::string dir = os::NativeFolderOf(shownFile);
    for (const std::string& name : os::ListFolder(dir)) {
        if (!IsStagingFolderName(name)) continue;
        os::HeldFolder folder;
        os::EntryFacts facts;
        bool inUse = false;
        if (os::HoldFolder(dir, name, folder, facts, inUse)) {
            os::ReleaseFolder(folder);  // a leftover of a killed refresh, which nobody holds
            continue;
        }
        os::NameResolver names;
        std::int64_t made = 0;
        if (inUse && os::LastWrittenAt(names, os::NativeNameIn(dir, name), made, reason) == 0 &&
            (held.since < 0 || made < held.since)) {
            held.since = made;
        }
    }
    return held;
}

// The shown bulletin: there and whole, fresh against the log, of today; says how old it is
// and what it lists in made.
void LookAtBulletin(const RefreshJob& job, const std::string& logDos, std::int64_t logChanged,
                    std::int64_t staleAfterMs, Findings& findings, std::string& made) {
    os::NameResolver names;
    const std::string shownFile = NameOnDisk(job.shown);
    const std::int64_t now = os::WallClockMilliseconds();
    std::int64_t written = 0;
    std::string reason;
    if (std::uint16_t error = os::LastWrittenAt(names, job.shown, written, reason)) {
        const bool gone = error == os::kFileNotFound || error == os::kPathNotFound;
        Found(findings, Health::Broken,
              gone ? "no bulletin has been made (" + ErrorText(error, reason) + ")"
                   : "the bulletin cannot be looked at (" + ErrorText(error, reason) + ")");
        return;
    }
    BulletinShape shape;
    if (std::uint16_t error = ReadBulletinShape(job.shown, shape)) {
        Found(findings, Health::Broken, "the bulletin cannot be read (" + ErrorText(error) + ")");
        return;
    }
    made = ", made " + Span(now - written) + " ago";
    if (shape.listed >= 0) {
        const bool today = SameDay(os::LocalDateAt(written), os::LocalDateAt(now));
        made += ", lists " + std::to_string(shape.listed) +
                (today ? " of today's uploads" : " uploads of the day it was made");
    }
    if (!shape.whole)
        Found(findings, Health::Broken, "it is not whole: it lacks the closing line a complete bulletin ends with");
    if (logChanged > written) {
        if (now - logChanged > staleAfterMs) {
            Found(findings, Health::Stale,
                  "it is stale: the upload log " + NameOnDisk(logDos) + " changed " + Span(logChanged - written) +
                      " after it was made, " + Span(now - logChanged) + " ago, and no refresh has followed");
        } else {
            findings.note = "; the upload log " + NameOnDisk(logDos) + " changed " + Span(now - logChanged) +
                            " ago: a refresh is due";
        }
    }
    if (!SameDay(os::LocalDateAt(written), os::LocalDateAt(now - staleAfterMs))) {
        Found(findings, Health::Stale, "it was made on an earlier day: today's uploads are not in it");
    }
    const LockHeld held = BulletinLockHeld(os::ResolveName(names, LockNameOf(job.shown)).path, shownFile);
    if (held.since >= 0 && now - held.since > staleAfterMs) {
        Found(findings, Health::Stale,
              "its lock " + NameOnDisk(LockNameOf(job.shown)) + " has been held for " + Span(now - held.since) +
                  (held.by.empty() ? "" : " by " + held.by) + ": a refresh may hang");
    }
}

// The header: there and readable, as glimlist opens it.
void LookAtHeader(const RefreshJob& job, Findings& findings) {
    os::NameResolver names;
    os::File header;
    if (std::uint16_t error = os::OpenForReading(names, job.header, header)) {
        Found(findings, Health::Stale,
              "the header " + NameOnDisk(job.header) + " cannot be read (" + ErrorText(error) +
                  "): the bulletin is made without it");
        return;
    }
    os::CloseOpenFile(header);
}

constexpr const char* kHealthWord[] = {"OK", "WARNING", "CRITICAL"};

// Prints the node's line and gives how it stands.
Health Print(const NodeHealth& health) {
    std::fputs((os::ReportText(health.line) + "\n").c_str(), stdout);
    return health.health;
}

// The node of a settings file that cannot be used: its line.
NodeHealth Unusable(const NodeSettings& settings) {
    return NodeHealth{Health::Broken, std::string(kHealthWord[2]) + " node " + settings.node + ": " + settings.problem};
}

}  // namespace

NodeHealth CheckNode(const RefreshJob& job, std::int64_t staleAfterMs) {
    Findings findings;
    std::string made;
    std::string logDos;
    const std::int64_t logChanged = LookAtLog(job, logDos, findings);
    LookAtBulletin(job, logDos, logChanged, staleAfterMs, findings, made);
    LookAtHeader(job, findings);
    std::string line = std::string(kHealthWord[static_cast<int>(findings.health)]) + " node " + job.node + ": " +
                       NameOnDisk(job.shown);
    if (findings.wrong.empty()) return NodeHealth{Health::Well, line + " is whole and fresh" + made + findings.note};
    line += made + ": ";
    for (std::size_t i = 0; i < findings.wrong.size(); ++i) line += (i == 0 ? "" : "; ") + findings.wrong[i];
    return NodeHealth{findings.health, line};
}

int RunCheck(const std::vector<std::string>& given) {
    std::vector<std::string> words = given;
    std::int64_t staleAfterMs = kDefaultStaleAfterMs;
    std::string folder = kNodesFolder;
    while (words.size() >= 2 && (words[0] == "--stale-after" || words[0] == "--nodes")) {
        if (words[0] == "--nodes") {
            folder = words[1];
        } else if (words[1].empty() || words[1].size() > 9 ||
                   words[1].find_first_not_of("0123456789") != std::string::npos) {
            os::ReportLine("* --stale-after takes a whole number of seconds, not " + words[1]);
            return kUnknown;
        } else {
            staleAfterMs = std::stoll(words[1]) * 1000;
        }
        words.erase(words.begin(), words.begin() + 2);
    }
    if (words.size() == 3) {
        return static_cast<int>(Print(CheckNode(RefreshJob{words[0], words[1], words[2], {}, {}}, staleAfterMs)));
    }
    if (!words.empty()) {
        os::ReportLine(kCheckSyntax);
        return kUnknown;
    }
    std::string problem;
    const std::vector<std::string> nodes = NodesIn(folder, problem);
    if (nodes.empty()) {
        std::fputs(("UNKNOWN: " + os::ReportText(problem) + "\n").c_str(), stdout);
        return kUnknown;
    }
    Health worst = Health::Well;
    for (const std::string& node : nodes) {
        const NodeSettings settings = ReadNodeSettings(folder, node);
        if (!settings.problem.empty()) {
            worst = std::max(worst, Print(Unusable(settings)));
            continue;
        }
        UseNodeEnvironment(settings);
        worst =
            std::max(worst, Print(CheckNode(RefreshJob{node, settings.shown, settings.header, {}, {}}, staleAfterMs)));
    }
    return static_cast<int>(worst);
}
