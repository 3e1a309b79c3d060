#!/usr/bin/env bash
# Builds glimlist and glimview into build/ and runs every test suite on them: installs the
# Debian packages that the build and the tests need when they are missing (as root; anyone
# else is told the apt-get line to run), then the default CMake workflow. Exits with its status.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/packages.sh
need_packages "${GLIMLIST_BUILD_PACKAGES[@]}" "${GLIMLIST_TEST_PACKAGES[@]}"
exec cmake --workflow --preset default
