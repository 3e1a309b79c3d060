# Cross builds with Debian's cross toolchains (cmake/linux-<arch>.cmake): every unit and
# end-to-end suite for s390x (big-endian) under qemu-user; the unit tests and glimview's for
# armhf (32-bit) under qemu-user and for i386 (the .deb's glimview; arm64 is a little-endian
# 64-bit machine as this one is). Each target's .deb (dpkg-buildpackage) and portable .tar.gz
# are made and looked into by step 55, which runs the whole end-to-end suite, the large-file
# cases among it, on each target's glimlist.
set -euo pipefail
source .ci/lib.sh
need_packages "${GLIMLIST_BUILD_PACKAGES[@]}" "${GLIMLIST_CROSS_PACKAGES[@]}" libgtest-dev file groff-base
export CMAKE_BUILD_PARALLEL_LEVEL="${JOBS}"

# With no network (unshare -n): no configure, build or test step may fetch anything.
timed unshare -n cmake --workflow --preset s390x

# The two unit suites, whose cases carry the label "unit".
timed unshare -n cmake --preset armhf
timed unshare -n cmake --build --preset armhf --target unit_tests glimview_tests
timed unshare -n ctest --preset armhf -L '^unit$' --no-tests=error

timed cmake --preset i386
timed cmake --build --preset i386 --target glimview_tests
timed ctest --preset i386 -R '^Glimview' --no-tests=error
