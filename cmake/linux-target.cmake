# What a Linux cross toolchain file takes from its line of cmake/targets.tsv, the one table of
# the Linux targets: for the Debian architecture GLIMLIST_DEB_ARCH, the GNU triplet
# (GLIMLIST_CROSS_TRIPLET, whose first word is CMAKE_SYSTEM_PROCESSOR) and the qemu-user
# program (GLIMLIST_QEMU); then Debian's cross toolchain for them (debian-cross.cmake).
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/targets.tsv _glimlist_targets REGEX "^${GLIMLIST_DEB_ARCH}\t")
list(LENGTH _glimlist_targets _glimlist_found)
if(NOT _glimlist_found EQUAL 1)
  message(FATAL_ERROR "cmake/targets.tsv has ${_glimlist_found} lines for ${GLIMLIST_DEB_ARCH}, not one")
endif()
string(REPLACE "\t" ";" _glimlist_target "${_glimlist_targets}")
list(LENGTH _glimlist_target _glimlist_columns)
if(NOT _glimlist_columns EQUAL 5)
  message(FATAL_ERROR "cmake/targets.tsv: the line of ${GLIMLIST_DEB_ARCH} has ${_glimlist_columns} columns, not 5")
endif()
list(GET _glimlist_target 2 GLIMLIST_CROSS_TRIPLET)
list(GET _glimlist_target 3 GLIMLIST_QEMU)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR "${GLIMLIST_CROSS_TRIPLET}")
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
