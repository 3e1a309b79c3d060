# The native build and every test in it: the README's test command.
set -euo pipefail
source .ci/lib.sh
need_packages cmake g++ make libgtest-dev googletest faketime
cmake --workflow --preset default
