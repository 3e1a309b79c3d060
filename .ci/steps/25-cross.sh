# Cross builds with Debian's cross toolchains (cmake/linux-<arch>.cmake): every unit and
# end-to-end suite for armhf (32-bit) and s390x (big-endian) under qemu-user; for i386,
# glimview's unit tests (the .deb's glimview; arm64 is a little-endian 64-bit machine as this
# one is). Each target's .deb (dpkg-buildpackage)
# and portable .tar.gz are made and looked into by step 55, which runs the whole end-to-end
# suite, the large-file cases among it, on each target's glimlist.
set -euo pipefail
source .ci/lib.sh
need_packages "${GLIMLIST_BUILD_PACKAGES[@]}" "${GLIMLIST_CROSS_PACKAGES[@]}" libgtest-dev file groff-base
export CMAKE_BUILD_PARALLEL_LEVEL="${JOBS}"

# With no network (unshare -n): no configure, build or test step may fetch anything.
for arch in armhf s390x; do
  timed unshare -n cmake --workflow --preset "${arch}"
done

timed cmake --preset i386
timed cmake --build --preset i386 -j "${JOBS}" --target glimview_tests
timed ctest --preset i386 -j "${JOBS}" -R '^Glimview' --no-tests=error
