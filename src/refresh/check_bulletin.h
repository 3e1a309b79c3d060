// What a shown bulletin holds, read a line at a time as a caller's screen would get it:
// whether it is whole, and how many of today's uploads its listing names.
#pragma once

#include <cstdint>
#include <string>

// The shape of a shown bulletin.
struct BulletinShape {
    bool whole = false;  // it ends with the closing line and its line end, as every bulletin glimlist completes
    long listed = -1;    // the entries of its listing (today's uploads); -1 when no listing is found
};

// Reads the bulletin named shownDos: 0 with its shape, else the DOS error number. Memory is bounded by a line, whatever
// the bulletin's size.
std::uint16_t ReadBulletinShape(const std::string& shownDos, BulletinShape& shape);
