#!/usr/bin/env bash
# The shipped sample host maker: its command line never takes an option for a folder, the
# host it makes gives the README's run a complete bulletin with the header from C:\BBS\GEN,
# it never writes over a host, and --upload adds an upload that the next run lists and counts,
# or says why it cannot.
#
#   sample_host_test.sh SAMPLE_HOST GLIMLIST
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT
maker=$(realpath "$1")
glimlist=$(realpath "$2")
status=0
fail() { echo "FAIL: $*"; status=1; }

# Command lines: the exit status, a text its output must hold, and what it leaves in an
# empty folder it runs in ("-" for nothing at all).
while IFS='|' read -r args code said left; do
  dir=$(mktemp -d "${work}/case.XXXXXX")
  read -ra words <<<"${args}"
  got=0
  out=$(cd "${dir}" && "${maker}" "${words[@]}" 2>&1) || got=$?
  [[ ${got} == "${code}" ]] || fail "'${args}' ends with ${got}, not ${code}: ${out}"
  [[ ${out} == *"${said}"* ]] || fail "'${args}' does not say '${said}': ${out}"
  made=$(cd "${dir}" && find . -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | tr '\n' ' ')
  [[ ${made:-- } == "${left} " ]] || fail "'${args}' leaves '${made}', not '${left}'"
done <<'CASES'
--help|0|usage: glimlist-sample-host [--] DIR|-
-h|0|--upload NAME|-
--bogus host|2|unknown option --bogus|-
--help host|2|unknown option --help|-
-x|2|unknown option -x|-
|2|give one folder DIR|-
one two|2|give one folder DIR|-
--upload|2|--upload needs a NAME|-
--upload GAME.ZIP|2|give one folder DIR|-
--upload ../X.ZIP host|2|not a DOS file name|-
--upload TOOLONGNAME.ZIP host|2|not a DOS file name|-
--upload NOEXT host|2|not a DOS file name|-
--upload A.ZIPX host|2|not a DOS file name|-
--upload GAME.ZIP -- host|1|no sample host in host|-
-- -dash|0|sample host in -dash|-dash
CASES

# The README's run on a fresh sample host: a complete bulletin, the header's lines first.
host=${work}/bbs
"${maker}" "${host}" >/dev/null
run() {
  (cd "${work}" && SYSTEM='C:\BBS' GLIMLIST_DRIVE_C="${host}/c" \
    "${glimlist}" 1 'C:\BBS\GEN\NEWFILES.BBS' 'C:\BBS\GEN\NEWHEAD.ANS') >"${work}/console.txt" 2>&1
}
bulletin=${host}/c/BBS/GEN/NEWFILES.BBS
run || fail "the README's run ends with $? on the sample host: $(<"${work}/console.txt")"
[[ $(<"${work}/console.txt") == *"bulletin...Done"* ]] || fail "the run is not done: $(<"${work}/console.txt")"
[[ $(head -c 4 "${bulletin}") == "@X1F" ]] || fail "the bulletin does not open with the header: $(head -c 40 "${bulletin}")"
grep -aq '@X07DOOM2FAQ.ZIP' "${bulletin}" || fail "the bulletin does not list today's DOOM2FAQ.ZIP as present"

# A second host over the first is refused, and the first stays as it was.
cp "${host}/c/BBS/CONFIG.1" "${work}/config.before"
echo "changed" >"${host}/c/BBS/GEN/NEWHEAD.ANS"
got=0
out=$("${maker}" "${host}" 2>&1) || got=$?
[[ ${got} == 1 && ${out} == *"exists already"* ]] || fail "a host over a host ends with ${got}: ${out}"
cmp -s "${work}/config.before" "${host}/c/BBS/CONFIG.1" || fail "the refused run changed CONFIG.1"
[[ $(<"${host}/c/BBS/GEN/NEWHEAD.ANS") == changed ]] || fail "the refused run wrote the header again"

# An upload, named in lower case, is listed on the next run, in upper case and present.
size=$(stat -c %s "${host}/c/BBS/LOGS/UPLOAD.DAT")
"${maker}" --upload newgame.zip "${host}" >/dev/null || fail "--upload newgame.zip failed"
[[ $(stat -c %s "${host}/c/BBS/LOGS/UPLOAD.DAT") == $((size + 151)) ]] || fail "--upload did not add one record"
grep -aq '@X07NEWGAME.ZIP' "${bulletin}" && fail "the bulletin lists NEWGAME.ZIP before the next run"
run || fail "the run after --upload ends with $?: $(<"${work}/console.txt")"
grep -aq '@X07NEWGAME.ZIP' "${bulletin}" || fail "the bulletin does not list the new upload NEWGAME.ZIP as present"
# It is counted in node 1's statistics as the host counts it: FilesUp 10 to 11, BytesUp by
# the file's 15 bytes.
grep -aq 'Today Stats  - FilesUp:     11 - BytesUp:       3,456,804 ' "${bulletin}" ||
  fail "the upload is not counted in Today Stats: $(grep -a 'Today Stats' "${bulletin}")"

# An upload whose file cannot be written says why, and adds no record and no count.
mkdir "${host}/c/FILES/NEW/BLOCKED.ZIP"
size=$(stat -c %s "${host}/c/BBS/LOGS/UPLOAD.DAT")
cp "${host}/c/BBS/STATS/BBS1.DAT" "${work}/stats.before"
got=0
out=$("${maker}" --upload blocked.zip "${host}" 2>&1) || got=$?
[[ ${got} == 1 && ${out} == *"cannot write ${host}/c/FILES/NEW/BLOCKED.ZIP: Is a directory"* ]] ||
  fail "an unwritable upload ends with ${got}: ${out}"
[[ $(stat -c %s "${host}/c/BBS/LOGS/UPLOAD.DAT") == "${size}" ]] || fail "the failed upload added a record"
cmp -s "${work}/stats.before" "${host}/c/BBS/STATS/BBS1.DAT" || fail "the failed upload was counted"

((status == 0)) && echo "the sample host maker reads its command line, makes the README's host and adds and counts uploads"
exit "${status}"
