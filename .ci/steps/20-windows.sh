# The Windows build: glimlist.exe cross-built with mingw-w64, its unit tests and the
# end-to-end suites run under Wine in a prefix of its own in build-windows/. Its .zip is built
# and looked into by step 55.
set -euo pipefail
source .ci/lib.sh
need_packages cmake g++ make libgtest-dev googletest groff-base mingw-w64 g++-mingw-w64-x86-64-posix \
  wine wine64
# The cross build and the native harness it builds both take the parallel level from here.
export CMAKE_BUILD_PARALLEL_LEVEL="${JOBS}"
timed cmake --workflow --preset windows
# The persistent wineserver would linger for half a minute after the last test.
WINEPREFIX="${PWD}/build-windows/wineprefix" wineserver -k 2>/dev/null || true
