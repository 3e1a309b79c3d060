#!/usr/bin/env bash
# The benchmark: writes a host whose nodes hold a long upload log and a crowded upload
# directory, then times glimlist side by side with cat of the same log and with the plain
# per-record peer (glimlist-naive), and prints medians, peak RSS and the ratios. Then the
# limits: a folder crowded with entries, a busy day, search patterns in a crowded folder,
# many folders, present files, an upload made during the run, a log cut while it is read
# (how the runs end) and glimview's start-up beside glimlist's.
#
#   bash bench/run.sh [--small | --scaling] [BUILD_DIR]   BUILD_DIR: a build of glimlist (default: build)
#
# --small is a run of a few seconds that only shows that the benchmark still works (CI runs
# it); the targets apply to the full run. --scaling times glimlist, cat and the peer on logs
# of 10^4 to 10^7 records and writes the medians to bench/scaling.txt and their picture to
# bench/scaling.svg (a few minutes; it needs gnuplot and about 1.7 GB of disk and of page
# cache). The host is written under BENCH_TMP (default: TMPDIR or /tmp; the full run needs
# about 160 MB) and removed at the end.
set -euo pipefail

mode=full
case ${1:-} in
  --small | --scaling) mode=${1#--} && shift ;;
esac
small=0
[[ ${mode} == small ]] && small=1
bench=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
tools=(hyperfine /usr/bin/time)
[[ ${mode} == scaling ]] && tools+=(gnuplot)
for tool in "${tools[@]}"; do
  command -v "${tool}" >/dev/null ||
    { echo "bench/run.sh: ${tool} is missing (Debian: hyperfine, time, gnuplot-nox)" >&2; exit 2; }
done

if ((small)); then
  records=20000 today=100 crowd=1000 runs=3 naive_runs=1 rounds=3 rss_runs=3
  folder=5000 busy=5000 cut_records=200000 cut_ms=2 cut_runs=2 start_runs=20
  wild=1000 folders=500 fresh_records=200000 fresh_ms=(1 2)
else
  records=1000000 today=100 crowd=10000 runs=5 naive_runs=1 rounds=11 rss_runs=5
  folder=200000 busy=200000 cut_records=5000000 cut_ms=30 cut_runs=10 start_runs=200
  wild=50000 folders=20000 fresh_records=3000000 fresh_ms=(2 5 10 15 20 40 80)
fi

work=$(mktemp -d "${BENCH_TMP:-${TMPDIR:-/tmp}}/glimlist-bench.XXXXXX")
trap 'rm -rf "${work}"' EXIT
gen="${build}/bench/glimlist-benchhost"
glim="${build}/glimlist"
naive="${build}/bench/glimlist-naive"
export SYSTEM='C:\BBS' GLIMLIST_DRIVE_C="${work}/c"

# Medians over short rounds: a round times cat and glimlist back to back, then the peer (and
# in the full run the two crowded directories), each its median of a few runs. A figure is
# the median of its rounds, a ratio the median of the rounds' ratios: side by side, a busy
# moment of the machine spoils a round, not the figure.
timed() {  # timed RUNS WARMUP COMMAND... : prints each command's median in ms, on one line
  local n=$1 warmup=$2
  shift 2
  hyperfine -N --style none --warmup "${warmup}" --runs "${n}" --export-csv round.csv "$@" >/dev/null 2>hyperfine.err ||
    { cat hyperfine.err >&2; exit 1; }
  awk -F, 'NR > 1 { printf "%s%.3f", (NR > 2 ? " " : ""), $4 * 1000 } END { print "" }' round.csv
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column_median() { awk "{ print ${1} }" "${2:-rounds}" | median; }  # column_median AWK-EXPRESSION [FILE]

# Like is compared with like: the peer's bulletin must be glimlist's.
same_bulletin() {  # same_bulletin NODE
  "${glim}" "$1" "OUT$1.TXT" HEADER.ANS >/dev/null
  "${naive}" "$1" "NAIVE$1.TXT" HEADER.ANS >/dev/null
  cmp -s "OUT$1.TXT" "NAIVE$1.TXT" ||
    { echo "bench/run.sh: glimlist and the naive peer made different bulletins for node $1" >&2; exit 1; }
}

# How the cost grows with the log: node E holds 10^E records, 1 in 10^4 of them today's.
# Every log is written first and each round goes through all of them, so a busy moment of
# the machine spoils one round of every size rather than one size.
scaling() {
  local sizes=(4 5 6 7) glim_runs=(21 11 5 3) peer_runs=(11 5 1 1) rounds=7 e i r side peer
  for e in "${sizes[@]}"; do
    "${gen}" "${work}" --node "${e}" --records $((10 ** e)) --today $((10 ** e / 10000))
  done
  sync "${work}"/c/BBS/NODE*/UPLOAD.DAT
  cd "${work}"
  for e in "${sizes[@]}"; do same_bulletin "${e}"; done
  for ((r = 0; r < rounds; r++)); do
    for i in "${!sizes[@]}"; do
      e=${sizes[i]}
      side=$(timed "${glim_runs[i]}" 1 "cat c/BBS/NODE${e}/UPLOAD.DAT" "${glim} ${e} OUT${e}.TXT HEADER.ANS")
      peer=$(timed "${peer_runs[i]}" 0 "${naive} ${e} NAIVE${e}.TXT HEADER.ANS")
      echo "${side} ${peer}" >>"rounds.${e}"
    done
  done

  local table="${bench}/scaling.txt" svg="${bench}/scaling.svg"
  {
    echo "# Median time in ms of ${rounds} rounds: cat of the upload log, glimlist, the naive per-record peer"
    echo "# $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores," \
      "$(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo); $(date -u +%Y-%m-%d)"
    printf '%-10s %6s %10s %10s %10s\n' "#records" today cat glimlist naive
    for e in "${sizes[@]}"; do
      # shellcheck disable=SC2016  # the column is an awk expression, for awk to expand
      printf '%-10s %6s %10s %10s %10s\n' $((10 ** e)) $((10 ** e / 10000)) "$(column_median '$1' "rounds.${e}")" \
        "$(column_median '$2' "rounds.${e}")" "$(column_median '$3' "rounds.${e}")"
    done
  } >"${table}"
  cat "${table}"
  gnuplot <<PLOT
set terminal svg size 720,480 dynamic enhanced font "sans,13" background rgb "white"
set output "${svg}"
set title "Time against the length of the upload log (1 in 10^4 records today's)"
set logscale xy
set xrange [5000:20000000]
set format x "10^{%L}"
set format y "%g"
set xlabel "records in the upload log"
set ylabel "time in ms (median of ${rounds} rounds)"
set grid
set key top left
plot "${table}" using 1:5 with linespoints lw 2 pt 7 title "naive per-record peer", \
     "" using 1:4 with linespoints lw 2 pt 5 title "glimlist", \
     "" using 1:3 with linespoints lw 2 pt 9 dt 2 title "cat of the log"
PLOT
  echo "wrote ${table} and ${svg}"
}
if [[ ${mode} == scaling ]]; then
  scaling
  exit 0
fi

# Node 1: the long log; node 2: an empty log; nodes 3 and 4: every record today's and its
# file on disk, in one directory of as many files, named as in the log (3: each presence
# test is one lstat) and in the other case (4: found through the directory's listing).
"${gen}" "${work}" --node 1 --records "${records}" --today "${today}"
"${gen}" "${work}" --node 2 --records 0 --today 0
"${gen}" "${work}" --node 3 --records "${crowd}" --today "${crowd}" --present 100
"${gen}" "${work}" --node 4 --records "${crowd}" --today "${crowd}" --present 100 --mismatch
sync "${work}"/c/BBS/NODE*/UPLOAD.DAT  # no writeback of the new log while it is timed

cd "${work}"
log=c/BBS/NODE1/UPLOAD.DAT

# The listing of the mismatched directory must be the listing of the exact one.
same_bulletin 1
"${glim}" 3 OUT3.TXT HEADER.ANS >/dev/null
"${glim}" 4 OUT4.TXT HEADER.ANS >/dev/null
listing() { sed -n '2,/^\r$/p' "$1"; }
# shellcheck disable=SC2015  # the failure is meant when either test fails
[[ $(listing OUT3.TXT | grep -c '@X07') -gt 0 ]] && cmp -s <(listing OUT3.TXT) <(listing OUT4.TXT) ||
  { echo "bench/run.sh: the mismatched-case listing differs from the exact-case one" >&2; exit 1; }

: >rounds  # per round: cat glimlist naive exact other-case (ms)
for ((r = 0; r < rounds; r++)); do
  side=$(timed "${runs}" 1 "cat ${log}" "${glim} 1 OUT1.TXT HEADER.ANS")
  peer=$(timed "${naive_runs}" 0 "${naive} 1 NAIVE1.TXT HEADER.ANS")
  dirs=$(timed "${runs}" 1 "${glim} 3 OUT3.TXT HEADER.ANS" "${glim} 4 OUT4.TXT HEADER.ANS")
  echo "${side} ${peer} ${dirs}" >>rounds
done

# rss PROGRAM NODE: the program's peak RSS in KiB for the node, the median of a few runs.
rss() {
  local i
  for ((i = 0; i < rss_runs; i++)); do
    /usr/bin/time -f %M -o rss.one "$1" "$2" OUT.TXT HEADER.ANS >/dev/null
    cat rss.one
  done | median
}

# shellcheck disable=SC2016  # the column is an awk expression, for awk to expand
cat_ms=$(column_median '$1') glim_ms=$(column_median '$2') naive_ms=$(column_median '$3')
# shellcheck disable=SC2016  # the column is an awk expression, for awk to expand
exact_ms=$(column_median '$4') mismatch_ms=$(column_median '$5')
# shellcheck disable=SC2016  # the column is an awk expression, for awk to expand
glim_cat=$(column_median '$2 / $1') naive_glim=$(column_median '$3 / $2') mismatch_exact=$(column_median '$5 / $4')
# shellcheck disable=SC2016  # the column is an awk expression, for awk to expand
naive_cat=$(column_median '$3 / $1')
rss_long=$(rss "${glim}" 1) rss_empty=$(rss "${glim}" 2)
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

# At the limits. Node 5: a folder of FOLDER entries and as many of today's uploads, every one
# gone (each is looked for in the folder's listing); node 6: as many of today's uploads in a
# folder of 100 entries, every one gone; node 7: a long log, cut to ten records while it is
# read. Each is timed against the peer in rounds, as above.
"${gen}" "${work}" --node 5 --records "${folder}" --today "${folder}" --present 0 --dir-files "${folder}"
"${gen}" "${work}" --node 6 --records "${busy}" --today "${busy}" --present 0 --dir-files 100
same_bulletin 5
same_bulletin 6
: >limits  # per round: crowded glimlist, peer; busy glimlist, peer (ms)
for ((r = 0; r < 3; r++)); do
  crowded=$(timed 3 1 "${glim} 5 OUT5.TXT HEADER.ANS" "${naive} 5 NAIVE5.TXT HEADER.ANS")
  busy_day=$(timed 3 1 "${glim} 6 OUT6.TXT HEADER.ANS" "${naive} 6 NAIVE6.TXT HEADER.ANS")
  echo "${crowded} ${busy_day}" >>limits
done
# shellcheck disable=SC2016  # the columns are awk expressions, for awk to expand
awk -v g5="$(column_median '$1' limits)" -v n5="$(column_median '$2' limits)" -v r5="$(column_median '$2 / $1' limits)" \
  -v g6="$(column_median '$3' limits)" -v n6="$(column_median '$4' limits)" -v r6="$(column_median '$4 / $3' limits)" \
  -v m5="$(rss "${glim}" 5)" -v p5="$(rss "${naive}" 5)" -v folder="${folder}" -v busy="${busy}" -v small="${small}" '
  function verdict(ok) { return small ? "" : (ok ? "  met" : "  MISSED") }
  BEGIN {
    printf "a crowded folder: %d entries, as many of today'"'"'s uploads, every one gone\n", folder
    printf "  %-34s %10.1f ms   peak RSS %7d KiB   target <= 16384 KiB%s\n", "glimlist", g5, m5, verdict(m5 <= 16384)
    printf "  %-34s %10.1f ms   peak RSS %7d KiB\n", "naive per-record peer", n5, p5
    printf "  %-34s %10.2f   target >= 2%s\n", "naive peer / glimlist", r5, verdict(r5 >= 2)
    printf "a busy day: %d of today'"'"'s uploads in a folder of 100 entries\n", busy
    printf "  %-34s %10.1f ms\n", "glimlist", g6
    printf "  %-34s %10.1f ms\n", "naive per-record peer", n6
    printf "  %-34s %10.2f   target >= 20%s\n", "naive peer / glimlist", r6, verdict(r6 >= 20)
  }'
rm -rf c/FILES/NEW5 c/FILES/NEW6

# limit NAME NODE TARGET [RSS_TARGET_KIB]: glimlist and the peer on one node, three rounds
# of three runs each, their medians, the peer's ratio to glimlist (TARGET: the least it
# should be, 0 for none) and both peak RSS (RSS_TARGET_KIB: glimlist's most, 0 for none).
limit() {
  local name=$1 node=$2 target=$3 rss_target=${4:-0} r
  : >"limit.${node}"
  for ((r = 0; r < 3; r++)); do timed 3 1 "${glim} ${node} OUT${node}.TXT HEADER.ANS" \
    "${naive} ${node} NAIVE${node}.TXT HEADER.ANS" >>"limit.${node}"; done
  # shellcheck disable=SC2016  # the columns are awk expressions, for awk to expand
  awk -v g="$(column_median '$1' "limit.${node}")" -v n="$(column_median '$2' "limit.${node}")" \
    -v r="$(column_median '$2 / $1' "limit.${node}")" -v m="$(rss "${glim}" "${node}")" -v p="$(rss "${naive}" "${node}")" \
    -v name="${name}" -v target="${target}" -v rt="${rss_target}" -v small="${small}" '
    function verdict(ok) { return small ? "" : (ok ? "  met" : "  MISSED") }
    BEGIN {
      print name
      printf "  %-34s %10.1f ms   peak RSS %7d KiB", "glimlist", g, m
      if (rt > 0) printf "   target <= %d KiB%s", rt, verdict(m <= rt)
      printf "\n  %-34s %10.1f ms   peak RSS %7d KiB\n", "naive per-record peer", n, p
      printf "  %-34s %10.2f", "naive peer / glimlist", r
      if (target > 0) printf "   target >= %g%s", target, verdict(r >= target)
      print ""
    }'
}

# Node 8: search patterns in a crowded folder, each fitting one entry (the peer, which looks
# for the pattern as a name, lists them gone: its bulletin is not compared); nodes 12 and 13:
# as many patterns as entries, fitting one each and fitting none.
"${gen}" "${work}" --node 8 --records "${wild}" --today "${wild}" --present 0 --dir-files "${folder}" --wild match
"${glim}" 8 OUT8.TXT HEADER.ANS >/dev/null
! grep -q '@X05' <<<"$(listing OUT8.TXT)" ||
  { echo "bench/run.sh: a search pattern that fits an entry was listed gone" >&2; exit 1; }
limit "search patterns: ${wild} of today's uploads, each fitting one of ${folder} entries" 8 2
rm -rf c/FILES/NEW8
for kind in match miss; do
  node=$([[ ${kind} == match ]] && echo 12 || echo 13)
  "${gen}" "${work}" --node "${node}" --records "${folder}" --today "${folder}" --present 0 --dir-files "${folder}" \
    --wild "${kind}"
  [[ ${kind} == miss ]] && same_bulletin 13
  limit "search patterns: ${folder} of today's uploads in ${folder} entries, each fitting $([[ ${kind} == match ]] &&
    echo one || echo none)" "${node}" 0
  rm -rf "c/FILES/NEW${node}"
done

# Node 9: one gone upload in each of many folders of 20 entries; node 10: every one of today's
# uploads present, in one folder of as many files, spelled as on disk.
"${gen}" "${work}" --node 9 --records "${folders}" --today "${folders}" --present 0 --dir-files 20 --folders "${folders}"
same_bulletin 9
limit "many folders: one gone upload in each of ${folders} folders of 20 entries" 9 0 16384
rm -rf c/FILES/NEW9
"${gen}" "${work}" --node 10 --records "${folder}" --today "${folder}" --present 100
same_bulletin 10
limit "present files: ${folder} of today's uploads, all on disk, in one folder" 10 3
rm -rf c/FILES/NEW10

# Node 11: a long log whose uploads of today lie in one folder, half of them gone, so the run
# lists the folder early; while it reads the log, the host makes one more upload, its file
# first, then its record, some milliseconds into the run.
"${gen}" "${work}" --node 11 --records "${fresh_records}" --today 100 --present 50
echo "an upload made while the run reads a log of ${fresh_records} records (target: never listed gone)"
for program in "${glim}" "${naive}"; do
  "${build}/bench/glimlist-freshupload" c/BBS/NODE11/UPLOAD.DAT c/FILES/NEW11 'C:\FILES\NEW11' 11 "${program}" \
    "${fresh_ms[@]}"
done
rm -rf c/FILES/NEW11 c/BBS/NODE11/UPLOAD.DAT

"${gen}" "${work}" --node 7 --records "${cut_records}" --today "${today}"
"${build}/bench/glimlist-cutlog" c/BBS/NODE7/UPLOAD.DAT 10 "${cut_ms}" "${cut_runs}" 7 "${glim}" "${naive}"
rm -f c/BBS/NODE7/UPLOAD.DAT
((small)) || echo "  target: glimlist ends with 0 and Done in at least 8 of 10 runs"

bash "${bench}/startup-glimview.sh" "${build}" "${start_runs}"
