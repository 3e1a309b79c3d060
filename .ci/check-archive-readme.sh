#!/usr/bin/env bash
# Runs the "Trying it" commands of a portable archive's README word for word, as root in the
# archive's unpacked folder: the sample host made at /srv/bbs, node 1's bulletin refreshed and
# shown, an upload added and the bulletin written and shown again; then glimview --png, which
# the static glimview must say it cannot do.
# - In ROOT, a Debian root (a minimal Debian 11 in CI), for this machine's own programs.
# - With an EMULATOR (qemu-user, for another architecture's archive): on this machine, with a
#   temporary folder for /srv/bbs and each ./program run through the emulator, glimlist in
#   place of glimlist-refresh: qemu-user cannot start the glimlist that the refresh starts.
#   .ci/check-archive-readme.sh ARCHIVE ROOT          (as root)
#   .ci/check-archive-readme.sh ARCHIVE - EMULATOR
set -euo pipefail
archive=$(realpath "$1")
root=$2
emulator=${3:-}
# shellcheck source=.ci/container.sh
source "$(dirname "$0")/container.sh"

top=$(basename "${archive}" .tar.gz)
work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT
if [[ -n ${emulator} ]]; then
  folder=${work}/${top}
  tar -xzf "${archive}" -C "${work}"
  where="this machine under ${emulator##*/}"
else
  folder=/opt/${top}
  rm -rf "${root:?}${folder}" "${root}/srv/bbs"
  tar -xzf "${archive}" -C "${root}/opt"
  where="Debian $(cat "${root}/etc/debian_version")"
fi
# Runs the shell script in the archive's folder, in the root or under the emulator.
run() {
  if [[ -n ${emulator} ]]; then
    (cd "${folder}" && sh -c "$1")
  else
    in_root "${root}" sh -c "cd ${folder} && $1"
  fi
}

# The indented lines of the README's "Trying it" section.
readme=${folder}/README.md
[[ -n ${emulator} ]] || readme=${root}${folder}/README.md
mapfile -t lines < <(sed -n '/^## Trying it/,/^## /{s/^    //p}' "${readme}")
((${#lines[@]} >= 5)) || { echo "${top}'s README has ${#lines[@]} command lines in Trying it"; exit 1; }
script="set -e"
for line in "${lines[@]}"; do
  if [[ -n ${emulator} ]]; then
    line=${line//glimlist-refresh/glimlist}
    line=${line//.\//${emulator} ./}
    line=${line//\/srv\/bbs/${work}/bbs}
  fi
  script+=$'\n'"${line}"
done
shown=$(run "${script}" 2>&1) || { echo "${top}'s README: Trying it failed on ${where}:"; echo "${shown:-}"; exit 1; }
# Both showings: the box characters and the statistics, the second with the upload.
[[ ${shown} == *"╔"*"Today Stats"*"NEWGAME.ZIP"*"Today Stats"* ]] ||
  { echo "${top}'s README: Trying it showed on ${where}:"; echo "${shown}"; exit 1; }
bulletin=/srv/bbs/c/BBS/GEN/NEWFILES.BBS
[[ -z ${emulator} ]] || bulletin=${work}/bbs/c/BBS/GEN/NEWFILES.BBS
said=$(run "${emulator:+${emulator} }./glimview --png ${bulletin} 2>&1 >/dev/null" || true)
[[ ${said} == *"--png is not available in this build"* ]] || { echo "${top}'s glimview --png says: ${said}"; exit 1; }
[[ -n ${emulator} ]] || rm -rf "${root:?}${folder}" "${root}/srv/bbs"
echo "${top}: its README's Trying it works on ${where}"
