#!/usr/bin/env bash
# The Windows batch file that replaces the shown bulletin only after a good run, run by
# Wine's cmd.exe on a sample host: the shown bulletin is replaced after exit code 0 and left
# byte for byte as it was after a failed run. docs/windows.md shows the batch file as it is.
#
#   refresh_bat.sh GLIMLIST.EXE SAMPLEHOST.EXE BATCH_FILE WINDOWS_MD WINE_RUN
set -euo pipefail
glimlist=$(realpath "$1")
samplehost=$(realpath "$2")
batch=$3
doc=$4
wine_run=$5
status=0
fail() { echo "FAIL: $*"; status=1; }

# The page shows the file line for line, as an indented block.
expected=$(tr -d '\r' <"${batch}" | sed 's/^./    &/')
[[ $(<"${doc}") == *"${expected}"* ]] || fail "${doc} does not show ${batch} as it is"

host=$(mktemp -d)
trap 'rm -rf "${host}"' EXIT
wine_name() { local p=$1; echo "Z:${p//\//\\}"; }
"${wine_run}" "${samplehost}" "$(wine_name "${host}")"
mkdir -p "${host}/c/BBS/GEN"
mv "${host}/HEADER.ANS" "${host}/c/BBS/GEN/NEWHEAD.ANS"
log=${host}/c/BBS/LOGS/UPLOAD.DAT
shown=${host}/c/BBS/GEN/NEWFILES.BBS
staging=${host}/c/BBS/GEN/NEWFILES.\$\$\$

# The batch file with this host's drive C and this build's glimlist.exe; the rest as shipped.
drive=$(wine_name "${host}/c")
program=$(wine_name "${glimlist}")
sed -e "s|^set GLIMLIST_DRIVE_C=.*|set GLIMLIST_DRIVE_C=${drive//\\/\\\\}\r|" \
  -e "s|^set GLIMLIST=.*|set GLIMLIST=${program//\\/\\\\}\r|" "${batch}" >"${host}/refresh.bat"
run() {
  local code=0
  "${wine_run}" cmd.exe /c "$(wine_name "${host}/refresh.bat")" >"${host}/console.txt" 2>&1 || code=$?
  echo "${code}"
}
finished() { [[ $(tail -c 40 "${shown}" | tr -d '\0\001') == *"Made by Glimlist, the Glimmerlog --"* ]]; }

code=$(run)
[[ ${code} == 0 ]] || fail "the first run ended with ${code}: $(<"${host}/console.txt")"
finished || fail "the first run left no whole bulletin at ${shown}"
[[ ! -e ${staging} ]] || fail "the staging file is still there after a good run"

# A good run replaces it: a new upload is listed.
"${wine_run}" "${samplehost}" --append "$(wine_name "${log}")" LATE 1
code=$(run)
[[ ${code} == 0 ]] || fail "the second run ended with ${code}: $(<"${host}/console.txt")"
grep -aq LATE0001.ZIP "${shown}" || fail "the second run did not replace the shown bulletin"

# A failed run (a log cut inside a record: error 100) leaves it as it was.
cp "${shown}" "${host}/before.bbs"
truncate -s -50 "${log}"
code=$(run)
[[ ${code} == 100 ]] || fail "a run on a cut log ended with ${code}, not 100: $(<"${host}/console.txt")"
cmp -s "${host}/before.bbs" "${shown}" || fail "a failed run changed the shown bulletin"
[[ -e ${staging} ]] || fail "a failed run left no staging file"
grep -aq "glimlist ended with 100" "${host}/console.txt" || fail "a failed run did not say so: $(<"${host}/console.txt")"

# A bulletin named with the staging extension cannot be staged beside itself.
sed -i "s|^set BULLETIN=.*|set BULLETIN=C:\\\\BBS\\\\GEN\\\\NEWFILES.\\$\\$\\$\r|" "${host}/refresh.bat"
code=$(run)
[[ ${code} == 2 ]] || fail "a bulletin named NEWFILES.\$\$\$ ended with ${code}, not 2: $(<"${host}/console.txt")"

((status == 0)) && echo "the batch file replaces the shown bulletin after exit code 0 only"
exit "${status}"
