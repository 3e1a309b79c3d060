#!/usr/bin/env bash
# Draws the README's picture, docs/sample-bulletin.png: the bundled sample host's bulletin as
# glimlist writes it on a fixed day, drawn by glimview --png. The day is fixed with Debian's
# faketime, so that the picture is the same whenever it is drawn.
# Usage: tools/draw-sample-bulletin.sh [BUILD [PNG]]  (default build/ and docs/sample-bulletin.png)
# BUILD must hold glimlist, glimlist-sample-host and glimview/glimview built with libansilove,
# as `cmake --workflow --preset default` makes them.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${source_dir}/build}
png=${2:-${source_dir}/docs/sample-bulletin.png}
day='2026-12-24 12:00:00'
for program in glimlist glimlist-sample-host glimview/glimview; do
  [[ -x ${build}/${program} ]] || {
    echo "${build}/${program} is not built: run cmake --workflow --preset default first" >&2
    exit 1
  }
done
command -v faketime >/dev/null || { echo "faketime is not installed (Debian package faketime)" >&2; exit 1; }
build=$(cd "${build}" && pwd)
host=$(mktemp -d "${TMPDIR:-/tmp}/glimlist-picture.XXXXXX")
trap 'rm -rf "${host}"' EXIT
export TZ=UTC
faketime "${day}" "${build}/glimlist-sample-host" "${host}" >/dev/null
(cd "${host}" && SYSTEM='C:\BBS' GLIMLIST_DRIVE_C="${host}/c" faketime "${day}" "${build}/glimlist" 1 BULLETIN.TXT 'C:\BBS\GEN\NEWHEAD.ANS') >/dev/null
"${build}/glimview/glimview" --png "${host}/BULLETIN.TXT" >"${png}.new"
mv "${png}.new" "${png}"
echo "drew ${png}"
