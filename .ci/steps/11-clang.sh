# The whole tree built with clang++ and warnings as errors in build-clang/, its tests run;
# then the programs configured and built where GoogleTest cannot be found (build-nogtest/),
# which leaves the tests out, and an explicit GLIMLIST_TESTS=ON there must fail.
set -euo pipefail
source .ci/lib.sh
need_packages "${GLIMLIST_BUILD_PACKAGES[@]}" "${GLIMLIST_TEST_PACKAGES[@]}" clang
CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMLIST_WERROR=ON >/dev/null
cmake --build build-clang -j "${JOBS}"
ctest --test-dir build-clang -j "${JOBS}" --output-on-failure --timeout 300

# Every find_package, find_path and find_library looks only below a root that does not exist.
hidden=(-DCMAKE_FIND_ROOT_PATH=/nonexistent -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY
        -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY)
rm -rf build-nogtest
said=$(cmake -S . -B build-nogtest "${hidden[@]}" -DGLIMLIST_WERROR=ON)
[[ ${said} == *"GoogleTest not found"*"libgtest-dev"* ]] || { echo "configure without GoogleTest said: ${said}"; exit 1; }
[[ ! -e build-nogtest/tests ]] || { echo "build-nogtest/ has tests without GoogleTest"; exit 1; }
cmake --build build-nogtest -j "${JOBS}" --target glimlist glimview glimlist-samplehost
if cmake -S . -B build-nogtest "${hidden[@]}" -DGLIMLIST_TESTS=ON >/dev/null 2>&1; then
  echo "GLIMLIST_TESTS=ON configured without GoogleTest"
  exit 1
fi
echo "without GoogleTest: the programs build, the tests are left out, GLIMLIST_TESTS=ON fails"
