// The screen a picture is drawn on: ANSI art laid out as ANSI.SYS lays it out on a caller's
// 80 by 25 screen, where a cursor move stops at the screen's edges and text scrolls the
// screen up, so that glimview knows how tall a picture is before it draws one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The most rows of text a picture has, and the most bytes of ANSI art it is drawn from.
inline constexpr std::size_t kPictureRows = 5000;
inline constexpr std::size_t kPictureArtBytes = 8 * 1024 * 1024;

// The ANSI art of a picture so far, and where its cursor is.
struct PictureScreen {
    std::string art;          // the ANSI art, each cursor move made one that stays on the screen
    std::size_t row = 0;      // the cursor, from the picture's top row
    std::size_t column = 0;   // and from the left, 0-79
    std::size_t bottom = 24;  // the screen's bottom row: the screen is the 25 rows up to it
    std::size_t savedRow = 0, savedColumn = 0;
    std::size_t rows = 0;  // the rows the picture has
    std::string sequence;  // a sequence that the last ANSI art left open
};

// Adds ANSI art (as glimview --ans writes it: sequences of a caller's screen only) to the
// picture; false once the picture passes kPictureRows rows or kPictureArtBytes bytes.
bool AddToPicture(PictureScreen& screen, std::string_view ansiArt);
