#!/usr/bin/env bash
# glimview's start-up beside glimlist's: glimlist making the sample host's bulletin (a run that
# is almost all start-up) and each output of glimview showing that bulletin, the fastest of
# RUNS runs of each by hyperfine, and each one's ratio to glimlist's.
#
#   bash bench/startup-glimview.sh [BUILD_DIR] [RUNS]   (default: build, 200)
#
# --png is timed too, where the build draws pictures: it alone loads libansilove. Exits 0
# whatever the figures.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-200}
command -v hyperfine >/dev/null || { echo "bench/startup-glimview.sh needs hyperfine (Debian: hyperfine)" >&2; exit 2; }
glim="${build}/glimlist"
view="${build}/glimview/glimview"
work=$(mktemp -d "${BENCH_TMP:-${TMPDIR:-/tmp}}/glimview-start.XXXXXX")
trap 'rm -rf "${work}"' EXIT
"${build}/glimlist-sample-host" "${work}" >/dev/null
cd "${work}"
cp c/BBS/GEN/NEWHEAD.ANS HEADER.ANS  # a name that hyperfine's command words keep as it is
export SYSTEM='C:\BBS' GLIMLIST_DRIVE_C="${work}/c"
"${glim}" 1 BULLETIN.TXT HEADER.ANS >/dev/null

outputs=(--plain --ansi --html --ans)
[[ $("${view}" --help) == *--png* ]] && outputs+=(--png)
commands=("${glim} 1 BULLETIN.TXT HEADER.ANS")
for output in "${outputs[@]}"; do commands+=("${view} ${output} BULLETIN.TXT"); done
hyperfine -N --style none --warmup 20 --runs "${runs}" --export-csv start.csv "${commands[@]}" >/dev/null 2>hyperfine.err ||
  { cat hyperfine.err >&2; exit 1; }
echo "start-up on the sample host, the fastest of ${runs} runs ($(nproc) cores, load $(cut -d ' ' -f 1 /proc/loadavg)):"
# Column 7 of hyperfine's CSV is the fastest run, in seconds; the first row is glimlist.
awk -F, 'NR == 2 { first = $7 } NR > 1 {
  name = $1; sub(/ [^ ]*$/, "", name); sub(/^.*\//, "", name); if (NR == 2) sub(/ .*$/, "", name)
  printf "  %-18s %7.2f ms  %5.2f x glimlist%s\n", name, $7 * 1000, $7 / first,
    (name ~ /--png/ || NR == 2) ? "" : "   target <= 2" }' start.csv
