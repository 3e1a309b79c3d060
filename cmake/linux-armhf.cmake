# Cross-builds for armhf Linux with Debian's arm-linux-gnueabihf toolchain; tests run under qemu-arm.
set(GLIMLIST_CROSS_TRIPLET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(GLIMLIST_QEMU qemu-arm)
set(GLIMLIST_DEB_ARCH armhf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
