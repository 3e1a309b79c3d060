# GoogleTest for a cross build: Debian ships it as source in /usr/src/googletest, built here
# with the cross compiler. Afterwards find_package(GTest) anywhere in the tree finds these
# GTest::gtest and GTest::gtest_main targets, as a native build finds the installed ones.
set(GLIMLIST_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for the target")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${GLIMLIST_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Unoptimised and without debug information, as the tests' own code is: it is never shipped.
target_compile_options(gtest PRIVATE -O0 -g0)
target_compile_options(gtest_main PRIVATE -O0 -g0)
if(NOT TARGET GTest::gtest)
  add_library(GTest::gtest ALIAS gtest)
  add_library(GTest::gtest_main ALIAS gtest_main)
endif()
file(WRITE ${CMAKE_BINARY_DIR}/googletest-config/GTestConfig.cmake
  "# GTest::gtest and GTest::gtest_main are built in this tree (cmake/googletest-from-source.cmake).\n")
set(GTest_DIR ${CMAKE_BINARY_DIR}/googletest-config CACHE PATH "" FORCE)
