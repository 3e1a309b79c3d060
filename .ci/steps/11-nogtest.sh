# The programs configured and built where GoogleTest cannot be found (preset nogtest,
# build-nogtest/), which leaves the tests out, and the tests asked for there (preset
# nogtest-tests) must fail to configure. (The whole tree is built with clang, warnings as
# errors, by step 60 with Debian 13's clang; `cmake --workflow --preset clang` does it here.)
set -euo pipefail
source .ci/lib.sh
need_packages "${GLIMLIST_BUILD_PACKAGES[@]}"
use_ccache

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
