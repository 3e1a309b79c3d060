#!/usr/bin/env bash
# The benchmark: writes a host whose nodes hold a long upload log and a crowded upload
# directory, then times glimlist side by side with cat of the same log and with the plain
# per-record peer (glimlist-naive), and prints medians, peak RSS and the ratios.
#
#   bash bench/run.sh [--small] [BUILD_DIR]        BUILD_DIR: a build of glimlist (default: build)
#
# --small is a run of a few seconds that only shows that the benchmark still works (CI runs
# it); the targets apply to the full run. The host is written under BENCH_TMP (default:
# TMPDIR or /tmp; the full run needs about 160 MB) and removed at the end.
set -euo pipefail

small=0
if [[ ${1:-} == --small ]]; then
  small=1
  shift
fi
build=$(cd "${1:-build}" && pwd)
for tool in hyperfine /usr/bin/time; do
  command -v "${tool}" >/dev/null || { echo "bench/run.sh: ${tool} is missing (Debian: hyperfine, time)" >&2; exit 2; }
done

if ((small)); then
  records=20000 today=100 crowd=1000 runs=3 naive_runs=1 rounds=3 rss_runs=3
else
  records=1000000 today=100 crowd=10000 runs=5 naive_runs=1 rounds=11 rss_runs=5
fi

work=$(mktemp -d "${BENCH_TMP:-${TMPDIR:-/tmp}}/glimlist-bench.XXXXXX")
trap 'rm -rf "${work}"' EXIT

# Node 1: the long log; node 2: an empty log; nodes 3 and 4: every record today's and its
# file on disk, in one directory of as many files, named as in the log (3: each presence
# test is one lstat) and in the other case (4: found through the directory's listing).
gen="${build}/bench/glimlist-benchhost"
"${gen}" "${work}" --node 1 --records "${records}" --today "${today}"
"${gen}" "${work}" --node 2 --records 0 --today 0
"${gen}" "${work}" --node 3 --records "${crowd}" --today "${crowd}" --present 100
"${gen}" "${work}" --node 4 --records "${crowd}" --today "${crowd}" --present 100 --mismatch
sync "${work}"/c/BBS/NODE*/UPLOAD.DAT  # no writeback of the new log while it is timed

cd "${work}"
export SYSTEM='C:\BBS' GLIMLIST_DRIVE_C="${work}/c"
glim="${build}/glimlist"
naive="${build}/bench/glimlist-naive"
log=c/BBS/NODE1/UPLOAD.DAT

# Like is compared with like: the peer's bulletin is glimlist's, and the listing of the
# mismatched directory is the listing of the exact one.
"${glim}" 1 OUT1.TXT HEADER.ANS >/dev/null
"${naive}" 1 NAIVE1.TXT HEADER.ANS >/dev/null
cmp -s OUT1.TXT NAIVE1.TXT || { echo "bench/run.sh: glimlist and the naive peer made different bulletins" >&2; exit 1; }
"${glim}" 3 OUT3.TXT HEADER.ANS >/dev/null
"${glim}" 4 OUT4.TXT HEADER.ANS >/dev/null
listing() { sed -n '2,/^\r$/p' "$1"; }
[[ $(listing OUT3.TXT | grep -c '@X07') -gt 0 ]] && cmp -s <(listing OUT3.TXT) <(listing OUT4.TXT) ||
  { echo "bench/run.sh: the mismatched-case listing differs from the exact-case one" >&2; exit 1; }

# Medians over short rounds: a round times cat and glimlist back to back, then the peer, then
# the two crowded directories, each its median of a few runs. A figure is the median of its
# rounds, a ratio the median of the rounds' ratios: side by side, a busy moment of the
# machine spoils a round, not the figure.
timed() {  # timed RUNS WARMUP COMMAND... : prints each command's median in ms, on one line
  local n=$1 warmup=$2
  shift 2
  hyperfine -N --style none --warmup "${warmup}" --runs "${n}" --export-csv round.csv "$@" >/dev/null 2>hyperfine.err ||
    { cat hyperfine.err >&2; exit 1; }
  awk -F, 'NR > 1 { printf "%s%.3f", (NR > 2 ? " " : ""), $4 * 1000 } END { print "" }' round.csv
}
: >rounds  # per round: cat glimlist naive exact other-case (ms)
for ((r = 0; r < rounds; r++)); do
  side=$(timed "${runs}" 1 "cat ${log}" "${glim} 1 OUT1.TXT HEADER.ANS")
  peer=$(timed "${naive_runs}" 0 "${naive} 1 NAIVE1.TXT HEADER.ANS")
  dirs=$(timed "${runs}" 1 "${glim} 3 OUT3.TXT HEADER.ANS" "${glim} 4 OUT4.TXT HEADER.ANS")
  echo "${side} ${peer} ${dirs}" >>rounds
done
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column_median() { awk "{ print ${1} }" rounds | median; }  # column_median AWK-EXPRESSION

# Peak RSS in KiB (median of a few runs) of the long log and of the empty one.
rss() {
  local node=$1 i
  for ((i = 0; i < rss_runs; i++)); do
    /usr/bin/time -f %M -o rss.one "${glim}" "${node}" OUT.TXT HEADER.ANS >/dev/null
    cat rss.one
  done | median
}

cat_ms=$(column_median '$1') glim_ms=$(column_median '$2') naive_ms=$(column_median '$3')
exact_ms=$(column_median '$4') mismatch_ms=$(column_median '$5')
glim_cat=$(column_median '$2 / $1') naive_glim=$(column_median '$3 / $2') mismatch_exact=$(column_median '$5 / $4')
naive_cat=$(column_median '$3 / $1')
rss_long=$(rss 1) rss_empty=$(rss 2)
log_mb=$(awk -v b="$(stat -c %s "${log}")" 'BEGIN { printf "%.0f", b / 1e6 }')

echo "glimlist benchmark: ${records} records (${log_mb} MB), ${today} of them today;"
echo "  ${crowd} of today's uploads in one directory of ${crowd} files"
echo "  machine: $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo); medians of ${rounds} round(s)"
awk -v cat="${cat_ms}" -v glim="${glim_ms}" -v naive="${naive_ms}" -v exact="${exact_ms}" \
  -v mismatch="${mismatch_ms}" -v gc="${glim_cat}" -v ng="${naive_glim}" -v me="${mismatch_exact}" -v nc="${naive_cat}" \
  -v rl="${rss_long}" -v re="${rss_empty}" -v small="${small}" '
  function verdict(ok) { return small ? "" : (ok ? "  met" : "  MISSED") }
  BEGIN {
    printf "  %-34s %10.1f ms\n", "cat of the log to /dev/null", cat
    printf "  %-34s %10.1f ms\n", "glimlist", glim
    printf "  %-34s %10.1f ms\n", "naive per-record peer", naive
    printf "  %-34s %10.1f ms\n", "glimlist, names in exact case", exact
    printf "  %-34s %10.1f ms\n", "glimlist, names in other case", mismatch
    printf "  %-34s %10d KiB\n", "peak RSS, the long log", rl
    printf "  %-34s %10d KiB\n", "peak RSS, an empty log", re
    print "ratios" (small ? " (a small run: the targets apply to the full run)" : "")
    printf "  %-34s %10.2f   target <= 1.2%s\n", "glimlist / cat", gc, verdict(gc <= 1.2)
    printf "  %-34s %10.1f   target >= 30%s\n", "naive peer / glimlist", ng, verdict(ng >= 30)
    printf "  %-34s %10.1f   (what a glimlist as fast as cat would get)\n", "naive peer / cat", nc
    printf "  %-34s %10.2f   target <= 2%s\n", "other case / exact case", me, verdict(me <= 2)
    printf "  %-34s %10d   target <= 1024 KiB%s\n", "peak RSS growth, long log", rl - re, verdict(rl - re <= 1024)
  }'
