# Cross-builds for s390x Linux with Debian's cross toolchain; tests run under qemu-user. Triplet and
# qemu program: the s390x line of cmake/targets.tsv.
set(GLIMLIST_DEB_ARCH s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-target.cmake)
