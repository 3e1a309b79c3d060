# Install rules and packages. `cmake --install` puts glimlist and glimview in bin/ and, off
# Windows, the man pages in share/man/man1/; cpack makes a .deb on Linux and, for the
# Windows build, a .zip with the two .exe files, the README and the man pages as text.
include(GNUInstallDirs)

install(TARGETS glimlist)

add_subdirectory(man)

set(CPACK_PACKAGE_NAME glimlist)
set(CPACK_PACKAGE_VENDOR "Glimmerlog")
set(CPACK_PACKAGE_CONTACT "Seed 2a43e63a maintainers <maintainers@users.noreply.c-seed-2a43e63a.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bulletin of today's uploads for a DOS BBS host")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "glimlist reads a DOS BBS host's node configuration, upload log and node statistics and "
    "writes a text bulletin of today's uploads, colour-coded and centred, for the host to show "
    "its callers. glimview shows such a bulletin as a caller's screen shows it: ANSI colour, "
    "plain text or an HTML page.")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "glimlist-${PROJECT_VERSION}-windows-x86_64")
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
