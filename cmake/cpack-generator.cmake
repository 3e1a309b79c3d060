# Run by cpack for each of its generators on Linux (CPACK_PROJECT_CONFIG_FILE). TGZ makes the
# portable archive, glimlist-<version>-linux-<arch>.tar.gz: only the install component
# "portable" (the static glimlist, glimlist.1 and glimlist.txt, LICENSE, README.md) in one
# folder of that name. DEB packages everything else, its Depends worked out here for a cross
# build (cmake/deb-depends.cmake).
if(CPACK_GENERATOR STREQUAL "TGZ")
  if(NOT CPACK_GLIMLIST_PORTABLE_NAME)
    message(FATAL_ERROR "this build has no static glimlist for the portable archive")
  endif()
  if(NOT EXISTS ${CPACK_GLIMLIST_BINARY_DIR}/man/glimlist.txt)
    message(FATAL_ERROR "the portable archive needs glimlist.txt, rendered by groff: "
                        "install the Debian package groff-base, then configure and build again")
  endif()
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_GLIMLIST_BINARY_DIR};glimlist;portable;/")
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_GLIMLIST_PORTABLE_NAME})
endif()

include(${CMAKE_CURRENT_LIST_DIR}/deb-depends.cmake)
