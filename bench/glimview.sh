#!/usr/bin/env bash
# glimview's benchmark: times each text output of glimview on a large bulletin side by side
# with cat of the same file, both writing into a pipe, and prints the medians, the ratios and
# the peak RSS on two sizes of file (a flat RSS is memory bounded by a line, not the file).
#
#   bash bench/glimview.sh [--small] [BUILD_DIR]   BUILD_DIR: a build of glimview (default: build)
#
# --small (a second or two) only shows that the benchmark still works. The files are written
# under BENCH_TMP (default: TMPDIR or /tmp; the full run needs about 1.1 GB) and removed.
set -euo pipefail

small=0
[[ ${1:-} == --small ]] && small=1 && shift
build=$(cd "${1:-build}" && pwd)
for tool in hyperfine /usr/bin/time; do
  command -v "${tool}" >/dev/null || { echo "bench/glimview.sh: ${tool} is missing (Debian: hyperfine, time)" >&2; exit 2; }
done
glimview="${build}/glimview/glimview"
if ((small)); then
  megabytes=(4 16) runs=3
else
  megabytes=(100 1000) runs=5
fi

work=$(mktemp -d "${BENCH_TMP:-${TMPDIR:-/tmp}}/glimview-bench.XXXXXX")
trap 'rm -rf "${work}"' EXIT
cd "${work}"

# A bulletin's lines: a box-drawn header in colour, listing lines and the statistics, in
# code page 437 with CR LF, repeated to the size asked for.
printf '@X1F\xc9%s\xbb@X07\r\n' "$(printf '\xcd%.0s' {1..76})" >block
for i in $(seq 1 40); do
  printf '@X0E   FILE%04d.ZIP @X0B DOC%04d.TXT @X0A GAME%04d.ZIP @X0F PIC%04d.GIF @X07 \r\n' "$i" "$i" "$i" "$i" >>block
done
printf '@X16| Today Stats  - FilesUp:     40 - BytesUp:       1,234,567 - CPS:       2048 |@X07\r\n' >>block
for size in "${megabytes[@]}"; do
  : >"bulletin-${size}"
  block_bytes=$(stat -c %s block)
  copies=$((size * 1024 * 1024 / block_bytes))
  # Doubling: the block copied into a file of 2^k blocks, then those files joined.
  cp block chunk
  have=1
  while ((have * 2 <= copies)); do cat chunk chunk >chunk2 && mv chunk2 chunk && have=$((have * 2)); done
  left=${copies}
  while ((left >= have)); do cat chunk >>"bulletin-${size}" && left=$((left - have)); done
  for ((i = 0; i < left; i++)); do cat block >>"bulletin-${size}"; done
done
big="bulletin-${megabytes[-1]}"
echo "glimview on a bulletin of $(stat -c %s "${big}") bytes ($(wc -l <"${big}") lines), medians of ${runs} runs, into a pipe:"

hyperfine -N --style none --warmup 1 --runs "${runs}" --output=pipe --export-csv times.csv \
  "cat ${big}" "${glimview} --plain ${big}" "${glimview} --ansi ${big}" "${glimview} --html ${big}" \
  "${glimview} --ans ${big}" >/dev/null 2>hyperfine.err || { cat hyperfine.err >&2; exit 1; }
awk -F, 'NR == 2 { cat = $4 } NR > 1 {
  name = $1; sub(/ [^ ]*$/, "", name); sub(/^.*\//, "", name)
  printf "  %-18s %9.1f ms  %5.2f x cat\n", name, $4 * 1000, $4 / cat }' times.csv

echo "peak RSS (KiB) by file size:"
for option in --plain --ansi --html --ans; do
  line="  glimview ${option}"
  for size in "${megabytes[@]}"; do
    rss=$(/usr/bin/time -f %M "${glimview}" "${option}" "bulletin-${size}" 2>&1 >/dev/null)
    line+="  ${size} MB: ${rss}"
  done
  echo "${line}"
done
