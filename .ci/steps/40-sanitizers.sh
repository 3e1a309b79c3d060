# Every suite again on a build with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/. -fno-sanitize-recover=all makes any finding end the program, so a test that
# meets one fails; a run under libfaketime needs ASan to accept a preload before its own.
set -euo pipefail
source .ci/lib.sh
need_packages cmake g++ make libgtest-dev googletest faketime
export ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1
cmake -S . -B build-asan -DGLIMLIST_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMLIST_WERROR=ON
cmake --build build-asan -j "${JOBS}"
ctest --test-dir build-asan -j "${JOBS}" --output-on-failure
