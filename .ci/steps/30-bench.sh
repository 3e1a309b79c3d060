# The benchmark in its small version (a few seconds), on the native build of step 10, so
# that its generator, its peer and its script keep working. Its figures are printed, not
# judged: no step fails on a time.
set -euo pipefail
source .ci/lib.sh
need_packages hyperfine time
cmake --build build --target glimlist glimlist-naive glimlist-benchhost glimview
bash bench/run.sh --small build
bash bench/glimview.sh --small build
