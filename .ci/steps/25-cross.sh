# Cross builds with Debian's cross toolchains (cmake/linux-<arch>.cmake): every unit and
# end-to-end suite for armhf (32-bit) and s390x (big-endian) under qemu-user; arm64 and i386
# built and smoke-run, i386 with the large-file cases (the native suites of steps 10 and 11
# hold them too). Each target's .deb (dpkg-buildpackage) and portable .tar.gz are made and
# looked into by step 55, which runs the end-to-end suite on their glimlist.
set -euo pipefail
source .ci/lib.sh
need_packages "${GLIMLIST_BUILD_PACKAGES[@]}" "${GLIMLIST_CROSS_PACKAGES[@]}" libgtest-dev file groff-base
export CMAKE_BUILD_PARALLEL_LEVEL="${JOBS}"

# With no network (unshare -n): no configure, build or test step may fetch anything.
for arch in armhf s390x; do
  timed unshare -n cmake --workflow --preset "${arch}"
done

# The smoke run: glimlist on a whole host, and glimview's unit tests.
for arch in arm64 i386; do
  cases='^SmokeTest\.|^Glimview'
  [[ ${arch} == i386 ]] && cases+='|^LargeFileRun\.'
  timed cmake --preset "${arch}"
  timed cmake --build --preset "${arch}" -j "${JOBS}" --target glimlist e2e_tests glimview_tests
  timed ctest --preset "${arch}" -j "${JOBS}" -R "${cases}" --no-tests=error
done
