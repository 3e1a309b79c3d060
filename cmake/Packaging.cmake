# Install rules and packages. `cmake --install` puts glimlist, glimlist-refresh and glimview
# (and glimlist-sample-host, off Windows) in bin/ and, off Windows, the man pages in
# share/man/man1/ and what dist/ holds; the .deb is that install, made by debian/
# (dpkg-buildpackage). With GLIMLIST_PORTABLE a Linux build also makes the portable .tar.gz
# of the four programs linked statically; cpack makes the Windows build's .zip with the three .exe files, the README
# and the man pages as text.
include(GNUInstallDirs)

install(TARGETS glimlist glimlist-refresh)

# A Release build, the one that is packaged and installed, is hardened as Debian builds its
# packages: fortified C library calls, stack protection, relocations bound and made
# read-only at start. Not for the sanitizer and fuzzing builds, whose run-times check more.
if(NOT WIN32 AND NOT GLIMLIST_SANITIZE AND NOT GLIMLIST_FUZZ)
  set(programs glimlist glimlist-refresh glimview glimlist-sample-host)
  foreach(program IN LISTS programs)
    if(TARGET ${program}-static)
      list(APPEND programs ${program}-static)
    endif()
  endforeach()
  set(hardened ${programs} glimcore glimviewtext glimviewcore samplehost)
  if(TARGET glimviewcore-nopng)
    list(APPEND hardened glimviewcore-nopng)
  endif()
  foreach(target IN LISTS hardened)
    target_compile_options(${target} PRIVATE
      "$<$<CONFIG:Release>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2;-fstack-protector-strong>")
  endforeach()
  foreach(program IN LISTS programs)
    target_link_options(${program} PRIVATE "$<$<CONFIG:Release>:LINKER:-z,relro,-z,now>")
  endforeach()
endif()

# The portable archive, glimlist-<version>-linux-<arch>.tar.gz in the build folder, made by
# the target "portable" (in "all" with GLIMLIST_PORTABLE=ON, as the package presets set): the
# four programs linked statically, their manuals as pages and as plain text, the licence and
# the README, in one folder. Its install rules are the component "portable", left out of
# `cmake --install`; the pages are glimview's without --png, as the static glimview is.
set(GLIMLIST_PORTABLE_PROGRAMS glimlist glimlist-refresh glimview glimlist-sample-host)
if(GLIMLIST_PORTABLE AND GLIMLIST_STATIC)
  foreach(program IN LISTS GLIMLIST_PORTABLE_PROGRAMS)
    install(TARGETS ${program}-static DESTINATION . COMPONENT portable EXCLUDE_FROM_ALL)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/dist/archive/README.md ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION . COMPONENT portable EXCLUDE_FROM_ALL)  # the archive's own README, of what it holds
  # The README opens with this picture.
  install(FILES ${PROJECT_SOURCE_DIR}/docs/sample-bulletin.png DESTINATION docs COMPONENT portable EXCLUDE_FROM_ALL)
elseif(GLIMLIST_PORTABLE)
  message(FATAL_ERROR "GLIMLIST_PORTABLE: the portable archive is made only by a Linux build, with its static programs")
endif()
if(GLIMLIST_PORTABLE)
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
  list(TRANSFORM GLIMLIST_PORTABLE_PROGRAMS APPEND -static OUTPUT_VARIABLE static_programs)
  add_dependencies(portable ${static_programs} man_text)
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
  # That README points here, and opens with the picture.
  install(FILES ${PROJECT_SOURCE_DIR}/docs/windows.md ${PROJECT_SOURCE_DIR}/docs/sample-bulletin.png DESTINATION docs)
  include(CPack)
else()
  add_subdirectory(dist)
endif()
