// A listing line centred as the rule says, from the line's text: the oracle the bulletin's
// writer, which centres from the width it keeps, is held to.
#pragma once

#include "text/short_text.h"

// The line behind as many spaces as centre it on width (none when it is wider): half of what
// its visible characters leave, rounded down, and its first 255 characters kept.
ShortText CentreLine(const ShortText& line, int width);
