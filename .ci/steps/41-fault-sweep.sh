# The I/O failure sweep on a plain build in build-fiu/ (libfiu's preload does not mix with
# the sanitizers): every file and console call of a traced run is made to fail in turn,
# with each errno that has its own error number. Then part of the end-to-end suites once
# more, with each run of glimlist under valgrind's memcheck (a memory error exits 99).
# Both are the preset fault-sweep.
set -euo pipefail
source .ci/lib.sh
need_packages "${GLIMLIST_BUILD_PACKAGES[@]}" libgtest-dev googletest fiu-utils libfiu-dev valgrind
use_ccache
timed cmake --workflow --preset fault-sweep
