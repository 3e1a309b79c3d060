// Pictures in a build without libansilove: there are none.
#include <stdexcept>

#include "glimview/picture.h"

bool PicturesAvailable() { return false; }

std::string PictureLibraryProblem() { return std::string(kNoPicturesInThisBuild); }

std::string PictureOfAnsiArt(std::string_view) { throw std::runtime_error(PictureLibraryProblem()); }
