// glimview's pictures: a bulletin's ANSI art drawn as a caller's 80-column screen in the PC
// font, as a PNG file. Debian's libansilove draws them where this build has it, loaded only
// for a picture; a build without it (the Windows one among them) has no pictures.
#pragma once

#include <string>
#include <string_view>

// True when this build of glimview can draw pictures: the one answer, for its usage, its
// options and its refusal of --png.
bool PicturesAvailable();

// What glimview says when --png is asked of a build that draws no pictures.
inline constexpr std::string_view kNoPicturesInThisBuild =
    "--png is not available in this build (it was built without libansilove)";

// Why no picture can be drawn now, "" when one can: the library that draws them is loaded
// here, not at start, and may be missing from this system (or, kNoPicturesInThisBuild, from
// the build).
std::string PictureLibraryProblem();

// The bytes of a PNG of the ANSI art as an 80-column screen in the PC's code page 437 font,
// 8 by 16 pixels a character, a blinking background shown bright; std::runtime_error when
// the picture cannot be drawn (an empty text among them).
std::string PictureOfAnsiArt(std::string_view ansiArt);
