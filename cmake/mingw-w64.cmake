# What the Windows toolchain files share: Debian's mingw-w64 compilers for the triplet
# GLIMLIST_MINGW_TRIPLET (posix threads: the win32-threads compiler cannot build GoogleTest),
# its sysroot /usr/<triplet> as the only place libraries, headers and packages are found, the
# Windows API as Windows 7 has it, and Wine running what the build runs. The file that
# includes this one sets the triplet and CMAKE_SYSTEM_PROCESSOR.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${GLIMLIST_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GLIMLIST_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${GLIMLIST_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${GLIMLIST_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows 7 is the oldest Windows the programs run on. mingw-w64 declares the functions of
# Windows 10 by default; asked for those of Windows 7, it leaves out most that a later
# Windows added, so that a call to one does not compile. .ci/check-pe.sh checks what the
# .exe files import in the end, the static runtime's calls included.
set(CMAKE_C_FLAGS_INIT -D_WIN32_WINNT=0x0601)
set(CMAKE_CXX_FLAGS_INIT -D_WIN32_WINNT=0x0601)

# Test programs run through Wine (a prefix of their own in the build folder, headless).
get_filename_component(_glimlist_source "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${_glimlist_source}/tools/wine-run.sh")
