# Cross-builds for armhf Linux with Debian's cross toolchain; tests run under qemu-user. Triplet and
# qemu program: the armhf line of cmake/targets.tsv.
set(GLIMLIST_DEB_ARCH armhf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-target.cmake)
