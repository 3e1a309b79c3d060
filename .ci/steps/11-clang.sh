# The whole tree built with clang++ and warnings as errors in build-clang/, its tests run
# (preset clang); then the programs configured and built where GoogleTest cannot be found
# (preset nogtest, build-nogtest/), which leaves the tests out, and the tests asked for there
# (preset nogtest-tests) must fail to configure.
set -euo pipefail
source .ci/lib.sh
need_packages "${GLIMLIST_BUILD_PACKAGES[@]}" "${GLIMLIST_TEST_PACKAGES[@]}" clang
timed cmake --workflow --preset clang

rm -rf build-nogtest build-nogtest-tests
said=$(cmake --preset nogtest)
[[ ${said} == *"GoogleTest not found"*"libgtest-dev"* ]] || { echo "configure without GoogleTest said: ${said}"; exit 1; }
[[ ! -e build-nogtest/tests ]] || { echo "build-nogtest/ has tests without GoogleTest"; exit 1; }
timed cmake --build --preset nogtest
if cmake --preset nogtest-tests >/dev/null 2>&1; then
  echo "GLIMLIST_TESTS=ON configured without GoogleTest"
  exit 1
fi
echo "without GoogleTest: the programs build, the tests are left out, GLIMLIST_TESTS=ON fails"
