# Cross-builds for arm64 Linux with Debian's cross toolchain; tests run under qemu-user. Triplet and
# qemu program: the arm64 line of cmake/targets.tsv.
set(GLIMLIST_DEB_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-target.cmake)
