# Install rules and packages. `cmake --install` puts the programs of GLIMLIST_PROGRAMS in bin/
# and, off Windows, the man pages in share/man/man1/ and what dist/ holds; the .deb is that
# install, made by debian/ (dpkg-buildpackage). A static build (GLIMLIST_STATIC, the package
# presets) makes the portable .tar.gz of the same programs; cpack makes the Windows build's
# .zip with its .exe files, the README and the man pages as text, CR LF
# (cmake/reproducible-package.cmake).
include(GNUInstallDirs)

# The programs a sysop is given, each with its man page (man/CMakeLists.txt): one list for
# the install, the .deb, the portable archive and the Windows .zip.
# The .zip's too holds the sample host's maker, which its README's Trying it runs.
set(GLIMLIST_PROGRAMS glimlist glimlist-refresh glimview glimlist-sample-host)
install(TARGETS ${GLIMLIST_PROGRAMS})

# The portable archive, glimlist-<version>-linux-<arch>.tar.gz in the build folder, made by
# the target "portable" (in "all" of a static build, as the package presets make it): the
# programs, their manuals as pages and as plain text, the licence and the README, in one
# folder. Its install rules are the component "portable", left out of `cmake --install`.
if(GLIMLIST_STATIC)
  install(TARGETS ${GLIMLIST_PROGRAMS} DESTINATION . COMPONENT portable EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/dist/archive/README.md ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION . COMPONENT portable EXCLUDE_FROM_ALL)  # the archive's own README, of what it holds
  # The README opens with this picture.
  install(FILES ${PROJECT_SOURCE_DIR}/docs/sample-bulletin.png DESTINATION docs COMPONENT portable EXCLUDE_FROM_ALL)
  # Each tool is named here, before anything is built, with the Debian package that has it.
  foreach(tool tar:tar gzip:gzip groff:groff-base)
    string(REPLACE ":" ";" tool "${tool}")
    list(GET tool 0 program)
    list(GET tool 1 package)
    find_program(GLIMLIST_${program} ${program})
    if(NOT GLIMLIST_${program})
      message(FATAL_ERROR "the portable archive needs ${program}: install the Debian package ${package}")
    endif()
  endforeach()
  if(CMAKE_CROSSCOMPILING AND GLIMLIST_DEB_ARCH)
    set(arch ${GLIMLIST_DEB_ARCH})
  else()
    set(arch ${CMAKE_SYSTEM_PROCESSOR})
  endif()
  set(portable_name glimlist-${PROJECT_VERSION}-linux-${arch})
  set(staged ${PROJECT_BINARY_DIR}/portable)
  # The same bytes on every build of one commit: members sorted, owned by root, modes 644 or
  # 755, every time SOURCE_DATE_EPOCH (tools/release.sh sets it from the commit), else now.
  add_custom_target(portable ALL
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${staged}
    COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --component portable --strip --prefix ${staged}/${portable_name}
    COMMAND sh -c "${GLIMLIST_tar} -C \"$1\" --create --format=gnu --sort=name --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX --mtime=@\"\${SOURCE_DATE_EPOCH:-$(date +%s)}\" \"$2\" | ${GLIMLIST_gzip} -9n >\"$3\"" sh ${staged} ${portable_name} ${PROJECT_BINARY_DIR}/${portable_name}.tar.gz
    BYPRODUCTS ${PROJECT_BINARY_DIR}/${portable_name}.tar.gz
    VERBATIM)
  add_dependencies(portable ${GLIMLIST_PROGRAMS} man_text)
endif()

add_subdirectory(man)

if(WIN32)
  set(CPACK_PACKAGE_NAME glimlist)
  set(CPACK_PACKAGE_VENDOR "Glimmerlog")
  set(CPACK_STRIP_FILES ON)
  # The .zip is the same bytes on every build of one commit.
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/reproducible-package.cmake)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "glimlist-${PROJECT_VERSION}-windows-${GLIMLIST_WINDOWS_ARCH}")  # cmake/mingw-w64-*.cmake
  set(CPACK_GLIMLIST_ZIP_FOLDER glimlist)  # the .zip's one folder (cmake/reproducible-package.cmake)
  # The .zip's own README, of what it holds (the project's points at files the .zip leaves out).
  install(FILES ${PROJECT_SOURCE_DIR}/dist/windows/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  # That README points at the .zip's own Windows page (the project's tells of builds and tests
  # a .zip user has not), and opens with the picture.
  install(FILES ${PROJECT_SOURCE_DIR}/dist/windows/windows.md ${PROJECT_SOURCE_DIR}/docs/sample-bulletin.png DESTINATION docs)
  include(CPack)
else()
  add_subdirectory(dist)
endif()
