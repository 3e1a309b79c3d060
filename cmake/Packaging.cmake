# Install rules and packages. `cmake --install` puts glimlist, glimlist-refresh and glimview in
# bin/ and, off Windows, the man pages in share/man/man1/; cpack makes a .deb on Linux and, for
# the Windows build, a .zip with the three .exe files, the README and the man pages as text.
include(GNUInstallDirs)

install(TARGETS glimlist glimlist-refresh)

# A Release build, the one that is packaged and installed, is hardened as Debian builds its
# packages: fortified C library calls, stack protection, relocations bound and made
# read-only at start. Not for the sanitizer and fuzzing builds, whose run-times check more.
if(NOT WIN32 AND NOT GLIMLIST_SANITIZE AND NOT GLIMLIST_FUZZ)
  set(hardened glimlist glimlist-refresh glimview glimlist-sample-host glimcore glimviewcore hostfixture)
  if(TARGET glimlist-static)
    list(APPEND hardened glimlist-static)
  endif()
  foreach(target IN LISTS hardened)
    target_compile_options(${target} PRIVATE
      "$<$<CONFIG:Release>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2;-fstack-protector-strong>")
  endforeach()
  foreach(program glimlist glimlist-refresh glimview glimlist-sample-host)
    target_link_options(${program} PRIVATE "$<$<CONFIG:Release>:LINKER:-z,relro,-z,now>")
  endforeach()
endif()

# The portable archive, glimlist-<version>-linux-<arch>.tar.gz, made by cpack's TGZ generator
# beside the .deb (cmake/cpack-generator.cmake): the static glimlist, its manual as a page
# and as plain text, the licence and the README, in one folder. Its install rules are the
# component "portable", left out of `cmake --install` and of the .deb.
if(TARGET glimlist-static)
  install(TARGETS glimlist-static DESTINATION . COMPONENT portable EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/man/glimlist.1 ${PROJECT_SOURCE_DIR}/dist/archive/README.md ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION . COMPONENT portable EXCLUDE_FROM_ALL)  # the archive's own README, of what it holds
  # The README opens with this picture.
  install(FILES ${PROJECT_SOURCE_DIR}/docs/sample-bulletin.png DESTINATION docs COMPONENT portable EXCLUDE_FROM_ALL)
  if(CMAKE_CROSSCOMPILING AND GLIMLIST_DEB_ARCH)
    set(CPACK_GLIMLIST_PORTABLE_NAME "glimlist-${PROJECT_VERSION}-linux-${GLIMLIST_DEB_ARCH}")
  else()
    set(CPACK_GLIMLIST_PORTABLE_NAME "glimlist-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
  endif()
endif()

add_subdirectory(man)

set(CPACK_PACKAGE_NAME glimlist)
set(CPACK_PACKAGE_VENDOR "Glimmerlog")
set(CPACK_PACKAGE_CONTACT "Seed 2a43e63a maintainers <maintainers@users.noreply.c-seed-2a43e63a.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bulletin of today's uploads for a DOS BBS host")
# Lines of at most 79 characters: the .deb's control file indents each by one. A PNG
# picture only where glimview draws one (with libansilove).
if(GLIMVIEW_HAS_PNG)
  set(glimview_forms "an HTML page, ANSI art\nfor BBS software or a PNG picture.")
else()
  set(glimview_forms "an HTML page or ANSI\nart for BBS software.")
endif()
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "glimlist reads a DOS BBS host's node configuration, upload log and node\n"
    "statistics and writes a text bulletin of today's uploads, colour-coded and\n"
    "centred, for the host to show its callers. glimview shows such a bulletin as\n"
    "a caller's screen shows it: ANSI colour, plain text, ${glimview_forms}")
set(CPACK_STRIP_FILES ON)
# Every package (.deb, .tar.gz, .zip) is the same bytes on every build of one commit.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/reproducible-package.cmake)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "glimlist-${PROJECT_VERSION}-windows-${GLIMLIST_WINDOWS_ARCH}")  # cmake/mingw-w64-*.cmake
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  # The README's Windows section points here, and the README opens with the picture.
  install(FILES ${PROJECT_SOURCE_DIR}/docs/windows.md ${PROJECT_SOURCE_DIR}/docs/sample-bulletin.png DESTINATION docs)
else()
  add_subdirectory(dist)
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  if(CMAKE_CROSSCOMPILING AND GLIMLIST_DEB_ARCH)
    # A cross build (cmake/linux-<arch>.cmake) packages for its target, whose binaries
    # dpkg-shlibdeps cannot read: cmake/deb-depends.cmake works Depends out when cpack runs.
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${GLIMLIST_DEB_ARCH})
    set(CPACK_GLIMLIST_OBJDUMP ${CMAKE_OBJDUMP})
    set(CPACK_GLIMLIST_BINARIES ${PROJECT_BINARY_DIR}/glimlist ${PROJECT_BINARY_DIR}/glimview/glimview)
  else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
  set(CPACK_GLIMLIST_BINARY_DIR ${PROJECT_BINARY_DIR})
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack-generator.cmake)
endif()

include(CPack)
