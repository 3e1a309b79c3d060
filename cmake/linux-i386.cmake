# Cross-builds for i386 Linux with Debian's cross toolchain; tests run natively through its
# dynamic loader on x86-64, elsewhere under qemu-user. Triplet and qemu program: the i386 line
# of cmake/targets.tsv.
set(GLIMLIST_DEB_ARCH i386)
set(GLIMLIST_NATIVE_ON x86_64)  # an x86-64 Linux runs i386 programs itself
set(GLIMLIST_LOADER ld-linux.so.2)
include(${CMAKE_CURRENT_LIST_DIR}/linux-target.cmake)
