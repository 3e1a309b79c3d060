# The I/O failure sweep on a plain build in build-fiu/ (libfiu's preload does not mix with
# the sanitizers): every file and console call of a traced run is made to fail in turn,
# with each errno that has its own error number. Then part of the end-to-end suites once
# more, with each run of glimlist under valgrind's memcheck (a memory error exits 99).
set -euo pipefail
source .ci/lib.sh
need_packages cmake g++ make libgtest-dev googletest fiu-utils libfiu-dev valgrind
cmake -S . -B build-fiu -DGLIMLIST_FIU_SWEEP=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMLIST_WERROR=ON
cmake --build build-fiu -j "${JOBS}" --target glimlist glimfault fault_sweep_tests e2e_tests reliability_tests
build-fiu/tests/fault/fault_sweep_tests

export MEMCHECK_PROGRAM="${PWD}/build-fiu/glimlist" GLIMLIST_BIN="${PWD}/tests/fault/memcheck-run.sh"
build-fiu/tests/e2e_tests --gtest_filter='SmokeTest.*:UploadLogRun.*'
build-fiu/tests/fault/reliability_tests --gtest_filter='HostileData.*'
