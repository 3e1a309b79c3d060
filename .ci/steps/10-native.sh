# The native build and every test in it, through the README's two commands: the test
# command, then the sample run on the build it made; then, on that build, a host in DOSBox
# beside glimlist-refresh --watch.
set -euo pipefail
source .ci/lib.sh
use_ccache
tools/run-tests.sh
shown=$(tools/try-sample.sh)
[[ ${shown} == *"Today Stats"* ]] || { echo "tools/try-sample.sh showed: ${shown}"; exit 1; }
# Here alone: the other builds run the same programs, and dosbox is for this check only.
need_packages dosbox
status=0
timed bash tests/dosbox_host_test.sh build/glimlist-refresh build/bench/glimlist-benchhost || status=$?
# 77: skipped, as when the day changed during the check.
((status == 0 || status == 77)) || exit "${status}"
