// Pictures in a build without libansilove: there are none.
#include <stdexcept>

#include "glimview/picture.h"

bool PicturesAvailable() { return false; }

std::string PictureLibraryProblem() {
    return "--png is not available in this build of glimview (built without libansilove)";
}

std::string PictureOfAnsiArt(std::string_view) { throw std::runtime_error(PictureLibraryProblem()); }
