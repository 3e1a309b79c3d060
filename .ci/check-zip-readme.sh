#!/usr/bin/env bash
# Runs the "Running it" block of a Windows .zip's README word for word under Wine, as a batch
# file: the .zip unpacked to C:\, the sample host's drive C in D:\dosbox\c (the README's
# emulator folder), glimlist.exe writing node 1's bulletin and glimview.exe showing it by
# its DOS name. SAMPLE_HOST is this machine's glimlist-sample-host. Then its "Trying it"
# block, word for word, in a fresh prefix of its own (32-bit for the x86 .zip), as on a new
# machine: the .zip's own glimlist-sample-host.exe makes the host, glimlist and glimview run
# on it. And every text member has CR LF line ends.
#   .ci/check-zip-readme.sh ZIP SAMPLE_HOST [WINEPREFIX]
# Without a prefix, one of its own is made (Wine's first start, some twenty seconds);
# a prefix given is left as it was found. Wine runs through tools/wine-run.sh, which makes a
# missing prefix and starts Wine so that its services hold none of the check's output open.
set -euo pipefail
zip=$(realpath "$1")
sample_host=$(realpath "$2")
wine_run=$(realpath "$(dirname "$0")/../tools/wine-run.sh")
work=$(mktemp -d)
export WINEPREFIX=${3:-${work}/prefix}
[[ ${WINEPREFIX} == /* ]] || WINEPREFIX=${PWD}/${WINEPREFIX}  # Wine takes no relative prefix
drive_c=${WINEPREFIX}/drive_c
trap 'rm -rf "${work}"' EXIT
"${wine_run}" cmd /c exit
[[ ! -e ${drive_c}/glimlist && ! -e ${WINEPREFIX}/dosdevices/d: ]] ||
  { echo "${WINEPREFIX} has a C:\\glimlist or a drive D: already"; exit 1; }
# Only what this check puts in the prefix goes at its end: a prefix refused above is left whole.
cleanup() {
  rm -rf "${drive_c}/glimlist" "${drive_c}/readme.bat" "${WINEPREFIX}/dosdevices/d:"
  wineserver -k 2>/dev/null || true
  [[ ! -d ${work}/fresh ]] || WINEPREFIX=${work}/fresh wineserver -k 2>/dev/null || true
  rm -rf "${work}"
}
trap cleanup EXIT
"${sample_host}" "${work}/d/dosbox" >/dev/null
ln -s "${work}/d" "${WINEPREFIX}/dosdevices/d:"
unzip -q "${zip}" -d "${drive_c}"
# The block, with the CR LF line ends of a batch file.
block=$(unzip -p "${zip}" '*/README.md' | tr -d '\r' | sed -n '/^## Running it/,/^## /{s/^    //p}')
[[ ${block} == *glimview.exe* ]] || { echo "${zip##*/}: its README's Running it has no glimview line"; exit 1; }
mapfile -t lines <<<"${block}"
printf '%s\r\n' "@echo off" "${lines[@]}" >"${drive_c}/readme.bat"
shown=$("${wine_run}" cmd /c 'C:\readme.bat' 2>&1) || { echo "${zip##*/}: its README's block failed under Wine:"; echo "${shown}"; exit 1; }
[[ ${shown} == *"Creating glimmerlog bulletin...Done"*"╔"*"Today Stats"* ]] ||
  { echo "${zip##*/}: its README's block showed under Wine:"; echo "${shown}"; exit 1; }
echo "${zip##*/}: its README's Running it works under $(wine --version)"

for member in $(unzip -Z1 "${zip}" | grep -E '(\.md|\.txt|/LICENSE)$'); do
  ends=$(unzip -p "${zip}" "${member}" | tr -cd '\n' | wc -c)
  crlf=$(unzip -p "${zip}" "${member}" | grep -c $'\r$' || true)
  ((ends > 0 && ends == crlf)) || { echo "${zip##*/}: ${member} has $((ends - crlf)) of ${ends} lines without CR LF"; exit 1; }
done
echo "${zip##*/}: its text members have CR LF line ends"

fresh=${work}/fresh
arch=win64
[[ ${zip##*/} == *-x86.zip ]] && arch=win32
WINEPREFIX=${fresh} WINEARCH=${arch} wineboot -i >/dev/null 2>&1
WINEPREFIX=${fresh} wineserver -w
unzip -q "${zip}" -d "${fresh}/drive_c"
block=$(unzip -p "${zip}" '*/README.md' | tr -d '\r' | sed -n '/^## Trying it/,/^## /{s/^    //p}')
[[ ${block} == *glimlist-sample-host.exe*glimlist.exe*glimview.exe* ]] ||
  { echo "${zip##*/}: its README's Trying it does not make the sample host, then run glimlist and glimview"; exit 1; }
mapfile -t lines <<<"${block}"
printf '%s\r\n' "@echo off" "${lines[@]}" >"${fresh}/drive_c/trying.bat"
shown=$(WINEPREFIX=${fresh} wine cmd /c 'C:\trying.bat' 2>&1) ||
  { echo "${zip##*/}: its README's Trying it failed in a fresh ${arch} prefix:"; echo "${shown}"; exit 1; }
WINEPREFIX=${fresh} wineserver -k 2>/dev/null || true
[[ ${shown} == *"Creating glimmerlog bulletin...Done"*"╔"*"Today Stats"* ]] ||
  { echo "${zip##*/}: its README's Trying it showed in a fresh ${arch} prefix:"; echo "${shown}"; exit 1; }
echo "${zip##*/}: its README's Trying it works word for word in a fresh ${arch} prefix"
