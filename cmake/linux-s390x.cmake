# Cross-builds for s390x Linux with Debian's s390x-linux-gnu toolchain; tests run under qemu-s390x.
set(GLIMLIST_CROSS_TRIPLET s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(GLIMLIST_QEMU qemu-s390x)
set(GLIMLIST_DEB_ARCH s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
