# Cross-builds for i386 Linux with Debian's i686-linux-gnu toolchain; tests run under qemu-i386.
set(GLIMLIST_CROSS_TRIPLET i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(GLIMLIST_QEMU qemu-i386)
set(GLIMLIST_DEB_ARCH i386)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
