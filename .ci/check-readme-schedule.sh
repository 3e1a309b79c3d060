#!/usr/bin/env bash
# Runs the README's "Running on a schedule" block word for word under a real systemd, as a
# sysop would on the sample host: a minimal Debian 12 booted in a container with the .deb
# installed, the sample host made with the README's line, then every command of the block,
# in order, as root. The lines are read from README.md, so the two cannot drift. The first
# bulletin must be there after the block's systemctl start, the block's upload listed in the
# shown bulletin within 5 s, and the Uninstalling block must leave no glimlist unit active
# and the sysop's settings in place. Usage: check-readme-schedule.sh DEB (as root).
set -euo pipefail
deb=$(realpath "$1")
cd "$(dirname "$0")/.."
source .ci/packages.sh
source .ci/container.sh
need_packages debootstrap systemd-container

# The indented lines of the README's section HEADING, in order, each without its comment.
section_commands() {
  sed -n "/^#* $1\$/,/^#/p" README.md | sed -nE 's/^    //p' | sed -E 's/ +# .*$//'
}
sample=$(sed -nE 's/^    (glimlist-sample-host \/srv\/bbs)$/\1/p' README.md)
schedule=$(section_commands 'Running on a schedule')
uninstall=$(section_commands 'Uninstalling')
[[ -n ${sample} ]] || { echo "README.md no longer makes the sample host at /srv/bbs"; exit 1; }
[[ ${schedule} == *"systemctl start glimlist@1.service"* ]] ||
  { echo "README.md's schedule section no longer runs the first bulletin: ${schedule}"; exit 1; }
upload=$(sed -nE 's/^glimlist-sample-host --upload ([A-Z0-9_.-]+) \/srv\/bbs$/\1/p' <<<"${schedule}")
[[ -n ${upload} ]] || { echo "README.md's schedule section adds no upload to the sample host"; exit 1; }
# The sample host's owner, as the section says to make it.
owner=("useradd --system bbs" "chown -R bbs: /srv/bbs")
for command in "${owner[@]}"; do
  grep -qF "\`${command}\`" README.md || { echo "README.md no longer says: ${command}"; exit 1; }
done

root=$(mktemp -d /tmp/glimlist-readme-schedule.XXXXXX)
# Stops the container if it still runs and removes the root; an interrupted debootstrap
# leaves /proc mounted in it, which rm must not walk into.
finish() {
  stop_container
  umount "${root}/proc" 2>/dev/null || true
  rm -rf --one-file-system "${root}"
}
trap finish EXIT
boot_container "${root}" bookworm libansilove1,libstdc++6
cp "${deb}" "${root}/root/glimlist.deb"
# apt-get's question is answered yes, as the sysop at a terminal would; only errors shown.
printf 'APT::Get::Assume-Yes "true";\nquiet "2";\n' >"${root}/etc/apt/apt.conf.d/90glimlist-ci"
in_container dpkg -i /root/glimlist.deb >/dev/null

# The README's lines, but for the upload, which is timed below.
run_block() {  # run_block WHAT LINES
  in_container bash -euo pipefail -c "$2" >"${root}/root/block.log" 2>&1 ||
    { cat "${root}/root/block.log"; echo "the README's $1 failed"; exit 1; }
}
run_block "sample host and schedule section" "${sample}
$(printf '%s\n' "${owner[@]}")
$(grep -v -- '--upload' <<<"${schedule}")"
bulletin=${root}/srv/bbs/c/BBS/GEN/NEWFILES.BBS
grep -aq "Today Stats" "${bulletin}" || { echo "no first bulletin after the README's systemctl start"; exit 1; }
grep -q "Today Stats" "${root}/root/block.log" || { echo "the README's glimview shows no bulletin:"; cat "${root}/root/block.log"; exit 1; }
grep -q "Creating glimmerlog bulletin" "${root}/root/block.log" ||
  { echo "the README's journalctl shows no console:"; cat "${root}/root/block.log"; exit 1; }
[[ $(in_container stat -c %U /srv/bbs/c/BBS/GEN/NEWFILES.BBS) == bbs ]] || { echo "the bulletin is not written by the drop-in's user bbs"; exit 1; }
echo "ok: the README's schedule section sets up node 1 and makes the first bulletin at once"

started=$(date +%s%N)
run_block "upload" "$(grep -- '--upload' <<<"${schedule}")"
until grep -aq "@X07${upload}" "${bulletin}"; do
  (($(date +%s%N) - started < 5000000000)) || { echo "the README's upload is not in the bulletin after 5 s"; exit 1; }
  sleep 0.05
done
echo "ok: the README's upload ${upload} is in the shown bulletin after $((($(date +%s%N) - started) / 1000000)) ms"

run_block "Uninstalling section" "${uninstall}"
active=$(in_container systemctl list-units --no-legend --plain --state=active 'glimlist@*' || true)
[[ -z ${active} ]] || { echo "glimlist units still active after the README's Uninstalling: ${active}"; exit 1; }
[[ -f ${root}/etc/glimlist/1.conf && -f ${root}/etc/systemd/system/glimlist@1.service.d/override.conf ]] ||
  { echo "the README's Uninstalling removed the sysop's settings"; exit 1; }
[[ ! -e ${root}/usr/bin/glimlist ]] || { echo "glimlist is still installed after the README's Uninstalling"; exit 1; }
echo "ok: the README's Uninstalling leaves no unit active and the sysop's settings in place"

stop_container
