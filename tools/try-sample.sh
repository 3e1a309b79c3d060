#!/usr/bin/env bash
# Writes the sample host into a fresh temporary folder, runs glimlist on it and shows the
# console and the bulletin, the bulletin through glimview as a caller's screen shows it
# (in colour on a terminal, as plain text elsewhere). Run from the source tree after
# building into build/.
set -euo pipefail
build=${1:-build}
build=$(cd "${build}" && pwd)
host=$(mktemp -d "${TMPDIR:-/tmp}/glimlist-sample.XXXXXX")
"${build}/glimlist-samplehost" "${host}"
echo "Sample host in ${host}: drive C is ${host}/c, SYSTEM=C:\\BBS"
echo "--- console"
(cd "${host}" && SYSTEM='C:\BBS' GLIMLIST_DRIVE_C="${host}/c" "${build}/glimlist" 1 BULLETIN.TXT HEADER.ANS) || true
echo "--- ${host}/BULLETIN.TXT, as glimview shows it"
"${build}/glimview/glimview" "${host}/BULLETIN.TXT"
