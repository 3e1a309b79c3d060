#!/usr/bin/env bash
# How soon glimlist-refresh --watch lists the last upload of a burst: on the sample host, a
# thousand of today's uploads are appended over about a second, each with an open, a write
# and a close of its own, while the watch runs; prints, for each program and round, the
# milliseconds from the end of the burst to the shown bulletin listing its last upload, and
# how many runs of glimlist the watch made.
#
#   bash bench/watch-burst.sh [BUILD_DIR] [WINDOWS_BUILD_DIR...]
#
# BUILD_DIR (default build) holds glimlist-refresh, glimlist-sample-host and
# bench/glimlist-benchhost; each
# WINDOWS_BUILD_DIR (build-windows, build-windows-x86) holds a glimlist-refresh.exe, run under
# Wine through tools/wine-run.sh. ROUNDS in the environment: rounds per program (default 5).
# The figures are read by polling every 20 ms. Exits 0 whatever the figures.
set -euo pipefail
build=$(realpath "${1:-build}")
shift || true
rounds=${ROUNDS:-5}
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# round NAME DRIVE_C PROGRAM...: one burst for one program on a new host; prints its line.
round() {
  local name=$1 drive=$2 host=${work}/host watch started listed
  shift 2
  rm -rf "${host}"
  "${build}/glimlist-sample-host" "${host}" >/dev/null
  (cd "${host}" && SYSTEM='C:\BBS' GLIMLIST_DRIVE_C=${drive} exec "$@" --watch 1 'C:\BBS\GEN\NEWFILES.BBS' 'C:\BBS\GEN\NEWHEAD.ANS' \
    >"${work}/watch.log" 2>&1) &
  watch=$!
  started=$(now_ms)
  until grep -aq "Today Stats" "${host}/c/BBS/GEN/NEWFILES.BBS" 2>/dev/null; do
    (($(now_ms) - started < 60000)) || { echo "${name}: no first bulletin within 60 s" >&2; kill "${watch}"; return 1; }
    sleep 0.02
  done
  "${build}/bench/glimlist-benchhost" --append "${host}/c/BBS/LOGS/UPLOAD.DAT" BURST 1000 1000
  started=$(now_ms)
  until grep -aq "BURST1000.ZIP" "${host}/c/BBS/GEN/NEWFILES.BBS" 2>/dev/null; do
    (($(now_ms) - started < 60000)) || break
    sleep 0.02
  done
  listed=$(($(now_ms) - started))
  kill -INT "${watch}"
  wait "${watch}" || true
  echo "${name}: the burst's last upload listed after ${listed} ms ($(grep -c 'Creating glimmerlog' "${work}/watch.log") runs)"
}

for ((i = 1; i <= rounds; i++)); do round "Linux" "${work}/host/c" "${build}/glimlist-refresh"; done
for windows in "$@"; do
  exe=$(realpath "${windows}")/glimlist-refresh.exe
  drive="Z:${work}/host/c"
  for ((i = 1; i <= rounds; i++)); do
    WINEPREFIX=$(realpath "${windows}")/wineprefix round "Wine (${windows##*/})" "${drive//\//\\}" "${top}/tools/wine-run.sh" "${exe}"
  done
done
