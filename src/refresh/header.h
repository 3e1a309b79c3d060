// The header glimlist copies into the bulletin, as the refresh hands it over: only a file its
// name leads to through trusted links, so that whoever may write a folder on the way cannot
// have a file only the service may read copied into a bulletin every caller reads.
#pragma once

#include <cstdint>
#include <string>

#include "refresh/link_trust.h"

// The header file held open while glimlist reads it.
struct HeldHeader {
    TrustedWay way;
    std::intptr_t file = -1;
};

// The name glimlist is given for the header named headerDos: one through which it reads the
// file held, or, where the header cannot be read so, a name in the refresh's own staging
// folder (that of stagingForProgram, glimlist's name for the bulletin) that leads to nothing,
// so that glimlist goes on as without a header; the report then says why.
std::string HeaderForGlimlist(const std::string& headerDos, const std::string& stagingForProgram, HeldHeader& held);

// Lets the header go, once glimlist has ended.
void LetHeaderGo(HeldHeader& held);
