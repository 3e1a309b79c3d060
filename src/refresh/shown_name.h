// The one place where the refresh finds the file that the shown bulletin's name stands for:
// the name, or the file a chain of trusted links there leads to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/refresh_seam.h"

// The file the shown bulletin's DOS name leads to on this system: the name itself, or where
// the links there lead when each was made by root, this user or the owner of its folder.
// Anyone else who may write the folder could otherwise point one at any file this user may
// write, as the kernel's protected_symlinks rule says; such a link gives 5 with the reason.
std::uint16_t ShownTarget(os::NameResolver& names, std::string_view shownDos, std::string& target, std::string& reason);
