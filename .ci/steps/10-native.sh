# The native build and every test in it, through the README's two commands: the test
# command, then the sample run on the build it made.
set -euo pipefail
# lib.sh is checked on its own.
# shellcheck disable=SC1091
source .ci/lib.sh
use_ccache
tools/run-tests.sh
shown=$(tools/try-sample.sh)
[[ ${shown} == *"Today Stats"* ]] || { echo "tools/try-sample.sh showed: ${shown}"; exit 1; }
