#!/usr/bin/env bash
# Runs the "Running it" block of a Windows .zip's README word for word under Wine, as a batch
# file: the .zip unpacked to C:\, the sample host's drive C in D:\dosbox\c (the README's
# emulator folder), glimlist.exe writing node 1's bulletin and glimview.exe showing it by
# its DOS name. SAMPLE_HOST is this machine's glimlist-sample-host.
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
  rm -rf "${work}"
}
trap cleanup EXIT
"${sample_host}" "${work}/d/dosbox" >/dev/null
ln -s "${work}/d" "${WINEPREFIX}/dosdevices/d:"
unzip -q "${zip}" -d "${drive_c}"
# The block, with the CR LF line ends of a batch file.
block=$(unzip -p "${zip}" '*/README.md' | sed -n '/^## Running it/,/^## /{s/^    //p}')
[[ ${block} == *glimview.exe* ]] || { echo "${zip##*/}: its README's Running it has no glimview line"; exit 1; }
mapfile -t lines <<<"${block}"
printf '%s\r\n' "@echo off" "${lines[@]}" >"${drive_c}/readme.bat"
shown=$("${wine_run}" cmd /c 'C:\readme.bat' 2>&1) || { echo "${zip##*/}: its README's block failed under Wine:"; echo "${shown}"; exit 1; }
[[ ${shown} == *"Creating glimmerlog bulletin...Done"*"╔"*"Today Stats"* ]] ||
  { echo "${zip##*/}: its README's block showed under Wine:"; echo "${shown}"; exit 1; }
echo "${zip##*/}: its README's Running it works under $(wine --version)"
