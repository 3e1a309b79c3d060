// Counted texts in the unit tests' checks: as plain strings, and quoted in a failed check.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include "text/short_text.h"

// A counted text in a failed check: its characters, quoted.
inline void PrintTo(const ShortText& t, std::ostream* os) { *os << '"' << ToString(t) << '"'; }

// The counted text's characters as a string, for EXPECT_EQ against a literal.
inline std::string S(const ShortText& t) { return ToString(t); }

// n spaces, as the bulletin's centring and fitting put them.
inline std::string Spaces(std::size_t n) { return std::string(n, ' '); }
