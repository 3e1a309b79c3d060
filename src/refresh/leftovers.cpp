// The sweep of a killed refresh's staging folders: each one held while it is judged and
// emptied, so that nobody can put another at its name meanwhile; anything else is left, and
// named.
#include "refresh/leftovers.h"

#include <cstdio>

#include "refresh/link_trust.h"
#include "refresh/staging_name.h"

namespace {

constexpr int kFolderMode = 0700;
constexpr int kBulletinMode = 0600;
// A folder made in a set-group-ID folder (a GEN shared by a group, mode 2775) takes that bit
// from it: a refresh's own staging folder there is 2700, and only its owner could set the bit.
constexpr int kInheritedGroupBit = 02000;

// Permission bits as a sysop writes them for chmod: 0755.
std::string Octal(int mode) {
    char text[16];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode) & 07777u);
    return text;
}

void SayLeft(const std::string& path, const std::string& why) {
    os::ReportLine("* " + path + " is left: it has a staging folder's name, but " + why);
}

}  // namespace

std::string WhyNoLeftover(const os::EntryFacts& folder,
                          const std::vector<std::pair<std::string, os::EntryFacts>>& entries) {
    if (!folder.folder) return folder.link ? "it is a link" : "it is no folder";
    if (!folder.ours) return "it is " + OwnerWords(folder.owner) + "'s";
    if (folder.mode >= 0 && (folder.mode & ~kInheritedGroupBit) != kFolderMode) {
        return "its permission bits are " + Octal(folder.mode) + ", not a staging folder's " + Octal(kFolderMode);
    }
    for (const auto& [name, facts] : entries) {
        if (name != kStagingInside) return "it holds " + name + ", which no refresh makes";
        if (!facts.ordinary || !facts.ours || facts.links != 1 || (facts.mode >= 0 && facts.mode != kBulletinMode)) {
            return "its " + name + " is not the file a refresh makes";
        }
    }
    return {};
}

void SweepLeftovers(const std::string& dir) {
    for (const std::string& name : os::ListFolder(dir)) {
        if (!IsStagingFolderName(name)) continue;
        const std::string path = os::NativeNameIn(dir, name);
        os::HeldFolder folder;
        os::EntryFacts facts;
        bool inUse = false;
        if (!os::HoldFolder(dir, name, folder, facts, inUse)) {
            if (inUse) continue;  // a refresh's at work
            const os::EntryFacts there = os::FactsOfEntry(dir, name);
            const std::string why = WhyNoLeftover(there, {});
            if (there.exists) SayLeft(path, why.empty() ? "it cannot be opened" : why);
            continue;
        }
        const std::string why = WhyNoLeftover(facts, os::ListHeldFolder(folder));
        if (!why.empty()) {
            os::ReleaseFolder(folder);
            SayLeft(path, why);
            continue;
        }
        os::RemoveInFolder(folder, kStagingInside);
        os::RemoveHeldFolder(folder);
    }
}
