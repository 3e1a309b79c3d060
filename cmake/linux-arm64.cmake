# Cross-builds for arm64 Linux with Debian's aarch64-linux-gnu toolchain; tests run under qemu-aarch64.
set(GLIMLIST_CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(GLIMLIST_QEMU qemu-aarch64)
set(GLIMLIST_DEB_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
