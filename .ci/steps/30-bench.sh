# The benchmark in its small version (a few seconds) on a build of its own (preset bench,
# build-bench/), so that its generator, its peer and its script keep working. Its figures
# are printed, not judged: no step fails on a time.
set -euo pipefail
source .ci/lib.sh
need_packages "${GLIMLIST_BUILD_PACKAGES[@]}" hyperfine time
use_ccache
timed cmake --workflow --preset bench
bash bench/run.sh --small build-bench
bash bench/glimview.sh --small build-bench
