# The 32-bit Windows build, for hosts that run on 32-bit Windows itself (NTVDM): glimlist.exe
# cross-built for i386 with mingw-w64, every case of the Windows suite run under Wine's 32-bit
# side (wine32, from Debian's i386 architecture) in a 32-bit prefix of its own in
# build-windows-x86/. Its .zip is built and looked into by step 55.
set -euo pipefail
source .ci/lib.sh
need_packages cmake g++ make libgtest-dev googletest groff-base mingw-w64 g++-mingw-w64-i686-posix \
  wine wine32:i386
export CMAKE_BUILD_PARALLEL_LEVEL="${JOBS}"

timed cmake --workflow --preset windows-x86
# The persistent wineserver would linger for half a minute after the last test.
WINEPREFIX="${PWD}/build-windows-x86/wineprefix" wineserver -k 2>/dev/null || true
