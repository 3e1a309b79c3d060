# Cross-builds for i386 Linux with Debian's i686-linux-gnu toolchain; tests run natively through its
# dynamic loader on x86-64, elsewhere under qemu-i386.
set(GLIMLIST_CROSS_TRIPLET i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(GLIMLIST_QEMU qemu-i386)
set(GLIMLIST_DEB_ARCH i386)
set(GLIMLIST_NATIVE_ON x86_64)  # an x86-64 Linux runs i386 programs itself
set(GLIMLIST_LOADER ld-linux.so.2)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
