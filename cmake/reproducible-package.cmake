# Run by cpack after the Windows .zip is made (CPACK_POST_BUILD_SCRIPTS): the same bytes from
# one commit wherever and whenever it is built. cpack's ZIP takes its members in the order
# the file system lists the staging folder, so the archive is made again from that folder:
# members sorted by name and, with SOURCE_DATE_EPOCH set (tools/release.sh sets it from the
# commit), every time that moment in UTC.
set(_epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT CPACK_GENERATOR STREQUAL "ZIP")
  return()
endif()
if(NOT CPACK_INCLUDE_TOPLEVEL_DIRECTORY STREQUAL "" AND NOT CPACK_INCLUDE_TOPLEVEL_DIRECTORY)
  message(FATAL_ERROR "the archives are made again from one top folder: keep CPACK_INCLUDE_TOPLEVEL_DIRECTORY on")
endif()
list(LENGTH CPACK_PACKAGE_FILES _count)
if(NOT _count EQUAL 1)
  message(FATAL_ERROR "one archive from one staging folder, not: ${CPACK_PACKAGE_FILES}")
endif()
get_filename_component(_staged "${CPACK_TEMPORARY_DIRECTORY}" ABSOLUTE)
get_filename_component(_parent "${_staged}" DIRECTORY)
get_filename_component(_top "${_staged}" NAME)
set(_archive "${CPACK_PACKAGE_FILES}")

function(_glimlist_run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${_parent}" RESULT_VARIABLE _failed)
  if(_failed)
    message(FATAL_ERROR "making ${_archive} again failed: ${ARGN}")
  endif()
endfunction()

find_program(_zip zip)
if(NOT _zip)
  message(WARNING "zip not found (the Debian package zip): ${_archive} keeps cpack's order of members, "
                  "which the file system decides")
  return()
endif()
# The .zip's one folder is CPACK_GLIMLIST_ZIP_FOLDER (glimlist): unpacked to C:\ it is
# C:\glimlist, which the READMEs' commands name, whatever the version and the build.
if(CPACK_GLIMLIST_ZIP_FOLDER)
  set(_parent "${_parent}/glimlist-zip")
  file(REMOVE_RECURSE "${_parent}")
  file(COPY "${_staged}/" DESTINATION "${_parent}/${CPACK_GLIMLIST_ZIP_FOLDER}")
  set(_staged "${_parent}/${CPACK_GLIMLIST_ZIP_FOLDER}")
endif()
file(GLOB_RECURSE _files RELATIVE "${_parent}" "${_staged}/*")
list(SORT _files)
# The text members with Windows' line ends, CR LF, as Notepad and type show them whole.
foreach(_file IN LISTS _files)
  if(_file MATCHES "(\\.md|\\.txt|/LICENSE)$")
    file(READ "${_parent}/${_file}" _text)
    string(REPLACE "\r\n" "\n" _text "${_text}")
    string(REPLACE "\n" "\r\n" _text "${_text}")
    file(WRITE "${_parent}/${_file}" "${_text}")
  endif()
endforeach()
if(_epoch)
  _glimlist_run(touch -h -d @${_epoch} ${_files})
endif()
file(REMOVE ${_archive})
# -X: no Unix owner or extra times, -D: no folder entries; times in UTC, as DOS time is local.
_glimlist_run(${CMAKE_COMMAND} -E env TZ=UTC ${_zip} -q -X -D -9 ${_archive} ${_files})
message(STATUS "${_archive}: made again with its members in a fixed order, owner and time")
