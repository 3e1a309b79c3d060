# Cross-builds glimlist.exe for 32-bit Windows (the Windows that runs DOS hosts itself, through
# NTVDM) with Debian's mingw-w64, and runs what it builds under Wine's 32-bit side (wine32).
set(GLIMLIST_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(GLIMLIST_WINDOWS_ARCH x86)  # the .zip's name
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
