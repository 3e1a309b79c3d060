#!/usr/bin/env bash
# Start-up of the .deb's glimlist and of the static build's one, side by side: each
# makes the sample host's bulletin (a run that is almost all start-up), timed by hyperfine.
#
#   bash bench/startup.sh DEB_OR_PROGRAM [BUILD_DIR] [RUNS]
#
# DEB_OR_PROGRAM is a .deb (its usr/bin/glimlist is taken) or an installed glimlist
# (/usr/bin/glimlist); BUILD_DIR (default build-pkg, the package preset's static build) holds
# glimlist and glimlist-sample-host. Prints hyperfine's table and exits 0 whatever the figures.
set -euo pipefail
(($# >= 1)) || { echo "usage: bench/startup.sh DEB_OR_PROGRAM [BUILD_DIR] [RUNS]" >&2; exit 2; }
build=${2:-build-pkg}
runs=${3:-300}
command -v hyperfine >/dev/null || { echo "bench/startup.sh needs hyperfine (the Debian package hyperfine)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT
if [[ $1 == *.deb ]]; then
  dpkg-deb -x "$1" "${work}/deb"
  packaged=${work}/deb/usr/bin/glimlist
else
  packaged=$(realpath "$1")
fi
static=$(realpath "${build}/glimlist")
"${build}/glimlist-sample-host" "${work}/host" >/dev/null
cd "${work}/host"
cp c/BBS/GEN/NEWHEAD.ANS HEADER.ANS
export SYSTEM='C:\BBS' GLIMLIST_DRIVE_C="${work}/host/c"
"${packaged}" 1 BULLETIN.TXT HEADER.ANS >/dev/null
"${static}" 1 STATIC.TXT HEADER.ANS >/dev/null
cmp -s BULLETIN.TXT STATIC.TXT || { echo "the two programs write different bulletins" >&2; exit 1; }
echo "start-up on the sample host, ${runs} runs each ($(nproc) cores, load $(cut -d ' ' -f 1 /proc/loadavg)):"
hyperfine -N --style basic --warmup 50 --runs "${runs}" --export-markdown "${work}/table.md" \
  -n "the .deb's glimlist (shared libstdc++, PIE, BIND_NOW)" "${packaged} 1 BULLETIN.TXT HEADER.ANS" \
  -n "the static glimlist (package preset)" "${static} 1 STATIC.TXT HEADER.ANS" >/dev/null
cat "${work}/table.md"
