#!/usr/bin/env bash
# The script the systemd service runs glimlist through (dist/systemd/refresh), on the sample
# host: it finds the shown bulletin as glimlist finds names (drive mapping, any case on
# disk), replaces it only after exit status 0 and with its permission bits, leaves it alone
# after a failure, and runs again when the upload log changed during a run.
#
#   staged_refresh_test.sh REFRESH GLIMLIST SAMPLEHOST
set -euo pipefail
refresh=$(realpath "$1")
glimlist=$(realpath "$2")
samplehost=$(realpath "$3")
status=0
fail() { echo "FAIL: $*"; status=1; }

host=$(mktemp -d)
trap 'rm -rf "${host}"' EXIT
"${samplehost}" "${host}"
gen=${host}/c/BBS/gen  # the host's C:\BBS\GEN, in lower case on disk
mkdir -p "${gen}"
mv "${host}/HEADER.ANS" "${gen}/newhead.ans"
log=${host}/c/BBS/LOGS/UPLOAD.DAT
export SYSTEM='C:\BBS' GLIMLIST_DRIVE_C="${host}/c"
unset TRIGGER_PATH
run() {  # run DOS_NAME [GLIMLIST]: the exit status; the console in ${host}/console.txt
  local code=0
  (cd "${host}" && "${refresh}" "${2:-${glimlist}}" 1 "$1" 'C:\BBS\GEN\NEWHEAD.ANS') >"${host}/console.txt" 2>&1 || code=$?
  echo "${code}"
}
whole() { [[ $(tail -c 40 "$1" | tr -d '\0\001') == *"Made by Glimlist, the Glimmerlog --"* ]]; }
staging() { compgen -G "${gen}/*.\$\$\$" >/dev/null; }

# A bulletin that is not there yet is made as typed; no staging file is left.
code=$(run 'C:\BBS\GEN\NEWFILES.BBS')
[[ ${code} == 0 ]] || fail "the first run ended with ${code}: $(<"${host}/console.txt")"
whole "${gen}/NEWFILES.BBS" || fail "the first run made no whole NEWFILES.BBS"
staging && fail "a good run left a staging file: $(ls "${gen}")"

# One in another case on disk is the one replaced, by a new file with its permission bits.
mv "${gen}/NEWFILES.BBS" "${gen}/newfiles.bbs"
chmod 604 "${gen}/newfiles.bbs"
inode=$(stat -c %i "${gen}/newfiles.bbs")
code=$(run 'c:\bbs\Gen\NewFiles.Bbs')
[[ ${code} == 0 ]] || fail "the run on newfiles.bbs ended with ${code}: $(<"${host}/console.txt")"
[[ ! -e ${gen}/NewFiles.Bbs && ! -e ${gen}/NEWFILES.BBS ]] || fail "the run made a second bulletin: $(ls "${gen}")"
[[ $(stat -c %i "${gen}/newfiles.bbs") != "${inode}" ]] || fail "newfiles.bbs was written in place"
[[ $(stat -c %a "${gen}/newfiles.bbs") == 604 ]] || fail "newfiles.bbs lost its permission bits"
whole "${gen}/newfiles.bbs" || fail "newfiles.bbs is not whole"

# A failed run (a log cut inside a record) leaves it as it was and says so.
cp "${gen}/newfiles.bbs" "${host}/before.bbs"
cp "${log}" "${host}/upload.dat"
truncate -s -50 "${log}"
code=$(run 'C:\BBS\GEN\NEWFILES.BBS')
[[ ${code} == 100 ]] || fail "the run on a cut log ended with ${code}, not 100"
cmp -s "${host}/before.bbs" "${gen}/newfiles.bbs" || fail "a failed run changed the shown bulletin"
staging || fail "a failed run left no staging file"
{ grep -q "Runtime error 100" "${host}/console.txt" && grep -q "left as it was" "${host}/console.txt"; } ||
  fail "a failed run did not say so: $(<"${host}/console.txt")"
cp "${host}/upload.dat" "${log}"

# An upload that lands while glimlist runs (after it read the log) is listed by a second run.
cat >"${host}/glimlist-then-upload" <<EOF
#!/bin/sh
"${glimlist}" "\$@"; code=\$?
[ -e "${host}/uploaded" ] || { touch "${host}/uploaded"; "${samplehost}" --append "${log}" LATE 1; }
exit \$code
EOF
chmod +x "${host}/glimlist-then-upload"
code=$(TRIGGER_PATH=${log} run 'C:\BBS\GEN\NEWFILES.BBS' "${host}/glimlist-then-upload")
[[ ${code} == 0 ]] || fail "the run with an upload during it ended with ${code}"
grep -aq LATE0001.ZIP "${gen}/newfiles.bbs" || fail "an upload during the run is not listed: $(<"${host}/console.txt")"
[[ $(grep -c "Creating glimmerlog bulletin" "${host}/console.txt") == 2 ]] || fail "not two runs: $(<"${host}/console.txt")"

# Names it cannot stage beside.
code=$(run 'C:\BBS\GEN\NEWFILES.$$$')
[[ ${code} == 2 ]] || fail "a bulletin named with the staging extension ran: ${code}"

((status == 0)) && echo "the service's script replaces the shown bulletin whole, after a good run only"
exit "${status}"
