// glimview's pictures where libansilove is missing: this build of the picture code looks for
// a library of a name no system has, as glimview would on a system without libansilove1.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "glimview/picture.h"

namespace {

TEST(PictureLibrary, AMissingLibraryIsNamedWhenAPictureIsAskedFor) {
    const std::string problem = PictureLibraryProblem();
    EXPECT_NE(problem.find("--png needs libansilove (" GLIMVIEW_ANSILOVE_SONAME "), which cannot be loaded"),
              std::string::npos)
        << problem;
    EXPECT_NE(problem.find("libansilove1"), std::string::npos) << problem;
    try {
        PictureOfAnsiArt("\x1b[0mA");
        ADD_FAILURE() << "a picture was drawn without the library";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), problem);
    }
}

}  // namespace
