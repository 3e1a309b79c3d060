// A name walked one folder at a time without following any link, for glimlist-refresh, which
// follows only the links it trusts: the folders on the way held open, each name in them
// looked at as it is, and what a link is and who made it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// What a name in a folder is, looked at without following it.
enum class NameKind { Folder, Link, Other, Missing };

// One name in a folder held open.
struct NameAt {
    NameKind kind = NameKind::Missing;
    std::intptr_t folder = -1;   // a Folder: held open, to look on beneath it; on Windows a
                                 // Link too, held so that it cannot be removed or renamed
    std::string target;          // a Link: where it points, as written in it
    std::string owner;           // a Link: who made it (a user number; on Windows a SID)
    bool ownerIsSystem = false;  // a Link: root (on Windows the system or the administrators)
};

// The parts of a name on this system: its root ("/", a drive's "C:\", or "" for a name that
// starts in the working folder) in root, then each folder and the last name.
std::vector<std::string> NameParts(std::string_view path, std::string& root);

// The name of part in the folder named folder, as this system spells it.
std::string JoinName(std::string_view folder, std::string_view part);

// Opens the folder a walk starts from: root as NameParts gives it ("" the working folder).
std::uint16_t OpenWalkStart(std::string_view root, std::intptr_t& folder, std::string& reason);

// Looks at the name in the folder held open, without following it if it is a link; a folder
// there comes back held open.
std::uint16_t LookBeneath(std::intptr_t folder, std::string_view name, NameAt& found, std::string& reason);

// Who owns the folder held open, as NameAt gives a link's owner ("" where it cannot be told).
std::string FolderOwner(std::intptr_t folder);

// This user, as NameAt gives a link's owner.
std::string ThisUser();

// A name that leads to part in the folder held open, walked as walked, without passing any
// other name, for the calls that take a name: on Linux through /proc/self/fd; on Windows,
// where no folder or link held open can be removed or renamed, walked itself.
std::string NameBeneath(std::intptr_t folder, std::string_view part, std::string_view walked);

// Opens the ordinary file part in the folder held open for reading, not following a link
// there, for a program this one starts: a link, a FIFO or a device there gives 5 without
// being opened, a missing one 2.
std::uint16_t OpenFileBeneath(std::intptr_t folder, std::string_view part, std::intptr_t& file, std::string& reason);

// The name through which a program this one starts reads the file held open: on Linux
// /proc/self/fd of the descriptor it inherits; on Windows walked, the file held so that it
// can be neither replaced nor written while it is read.
std::string NameOfOpenFile(std::intptr_t file, std::string_view walked);

// Lets a folder, link or file held open go.
void CloseFolder(std::intptr_t folder);

}  // namespace os
