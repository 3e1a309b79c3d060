# Cross-builds glimlist.exe for 64-bit Windows with Debian's mingw-w64, and runs what it
# builds under Wine.
set(GLIMLIST_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(GLIMLIST_WINDOWS_ARCH x86_64)  # the .zip's name
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
