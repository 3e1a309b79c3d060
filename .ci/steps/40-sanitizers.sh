# Every suite again on a build with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/ (preset asan): -fno-sanitize-recover=all makes any finding end the program,
# so a test that meets one fails.
set -euo pipefail
source .ci/lib.sh
need_packages "${GLIMLIST_BUILD_PACKAGES[@]}" "${GLIMLIST_TEST_PACKAGES[@]}"
timed cmake --workflow --preset asan
