#!/usr/bin/env bash
# Runs the README's "Running on a schedule" block word for word under a real systemd, as a
# sysop would on the sample host: a minimal Debian 12 booted in a container with the .deb
# installed, the sample host made with the README's line, then every command of the block,
# in order, as root. The lines are read from README.md, so the two cannot drift. The first
# bulletin must be there after the block's systemctl start, the block's upload listed in the
# shown bulletin within 5 s. Then docs/live-host.md's nodes 2 and 3, word for word: three
# nodes whose path units watch one log, with no start of any service in 30 s without an
# upload, and each of 5 uploads, 3 s apart, listed in every node's bulletin within 5 s, in
# at most 2 runs of glimlist a node and upload. Last, the Uninstalling block must leave no
# glimlist unit active and the sysop's settings in place. Usage: check-readme-schedule.sh
# DEB (as root).
set -euo pipefail
deb=$(realpath "$1")
cd "$(dirname "$0")/.."
source .ci/packages.sh
source .ci/container.sh
need_packages debootstrap systemd-container

# The indented lines of the section HEADING of a Markdown file (README.md unless named), in
# order, each without its comment.
section_commands() {
  sed -n "/^#* $1\$/,/^#/p" "${2:-README.md}" | sed -nE 's/^    //p' | sed -E 's/ +# .*$//'
}
sample=$(sed -nE 's/^    (glimlist-sample-host \/srv\/bbs)$/\1/p' README.md)
schedule=$(section_commands 'Running on a schedule')
uninstall=$(section_commands 'Uninstalling')
nodes=$(section_commands 'Several nodes on one upload log' docs/live-host.md)
[[ ${nodes} == *"/etc/glimlist/3.conf"*"systemctl start glimlist@2.service glimlist@3.service"* ]] ||
  { echo "docs/live-host.md no longer sets up nodes 2 and 3 with their settings files: ${nodes}"; exit 1; }
[[ -n ${sample} ]] || { echo "README.md no longer makes the sample host at /srv/bbs"; exit 1; }
[[ ${schedule} == *"systemctl start glimlist@1.service"* ]] ||
  { echo "README.md's schedule section no longer runs the first bulletin: ${schedule}"; exit 1; }
upload=$(sed -nE 's/^glimlist-sample-host --upload ([A-Z0-9_.-]+) \/srv\/bbs$/\1/p' <<<"${schedule}")
[[ -n ${upload} ]] || { echo "README.md's schedule section adds no upload to the sample host"; exit 1; }
# The sample host's owner, made first in the section's block.
owner=("useradd --system bbs" "chown -R bbs: /srv/bbs")
for command in "${owner[@]}"; do
  grep -qxF "${command}" <<<"${schedule}" || { echo "README.md's schedule block no longer says: ${command}"; exit 1; }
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

# docs/live-host.md's nodes 2 and 3 beside node 1, each with its own bulletin in C:\BBS\GEN.
run_block "nodes 2 and 3 of docs/live-host.md" "${nodes}"
services=(glimlist@1.service glimlist@2.service glimlist@3.service)
bulletins=([1]=${bulletin} [2]=${root}/srv/bbs/c/BBS/GEN/NEWFILES.2 [3]=${root}/srv/bbs/c/BBS/GEN/NEWFILES.3)
for node in 1 2 3; do
  grep -aq "24hrStats node${node} |" "${bulletins[node]}" || { echo "docs/live-host.md's lines made no bulletin of node ${node}"; exit 1; }
  [[ $(in_container systemctl is-active "glimlist@${node}.path") == active ]] || { echo "glimlist@${node}.path is not waiting"; exit 1; }
done
# The hourly timers wait meanwhile, so that the hour cannot fall in the counts below.
in_container systemctl stop glimlist@1.timer glimlist@2.timer glimlist@3.timer
# Waits until no service runs, a minute at most: their first runs are over.
settled() {
  local _
  for _ in $(seq 600); do
    [[ $(in_container systemctl is-active "${services[@]}" | sort -u) == inactive ]] && return 0
    sleep 0.1
  done
  echo "a node's service still runs after a minute: $(in_container systemctl is-active "${services[@]}" | tr '\n' ' ')"
  return 1
}
# Prints how many lines of the unit's journal since the cursor hold the text.
count_since() { grep -c "$3" <<<"$(journal_since "$1" "$2")" || true; }
settled
idle=$(journal_cursor)
sleep 30  # the 30 s with no upload that the check is about, not a wait for a result
for service in "${services[@]}"; do
  starts=$(count_since "${idle}" "${service}" '^Starting ')
  runs=$(count_since "${idle}" "${service}" 'Creating glimmerlog bulletin')
  ((starts == 0 && runs == 0)) ||
    { echo "${service} started ${starts} times, glimlist ran ${runs} times, in 30 s without an upload:"; journal_since "${idle}" "${service}" | tail -n 12; exit 1; }
done
echo "ok: docs/live-host.md sets up nodes 2 and 3 on node 1's log; 30 s without an upload start no service"

uploads=$(journal_cursor)
for n in 1 2 3 4 5; do
  started=$(date +%s%N)
  in_container glimlist-sample-host --upload "NODES${n}.ZIP" /srv/bbs >/dev/null
  for node in 1 2 3; do
    until grep -aq "@X07NODES${n}.ZIP" "${bulletins[node]}"; do
      (($(date +%s%N) - started < 5000000000)) || { echo "upload ${n} is not in node ${node}'s bulletin after 5 s"; exit 1; }
      sleep 0.05
    done
  done
  echo "upload ${n} is in every node's bulletin after $((($(date +%s%N) - started) / 1000000)) ms"
  # The next upload 3 s after this one: the pace of callers, not a wait for a result.
  left=$(((3000000000 - ($(date +%s%N) - started)) / 1000000))
  ((n == 5 || left <= 0)) || sleep "$((left / 1000)).$(printf '%03d' $((left % 1000)))"
done
settled
total=0
for service in "${services[@]}"; do
  runs=$(count_since "${uploads}" "${service}" 'Creating glimmerlog bulletin')
  ((runs <= 10)) || { echo "${service}: glimlist ran ${runs} times for 5 uploads:"; journal_since "${uploads}" "${service}" | tail -n 12; exit 1; }
  ! in_container systemctl is-failed -q "${service}" || { echo "${service} failed:"; journal_since "${uploads}" "${service}" | tail -n 12; exit 1; }
  total=$((total + runs))
done
echo "ok: 5 uploads, each in all three bulletins within 5 s, in ${total} runs of glimlist"
in_container systemctl start glimlist@1.timer glimlist@2.timer glimlist@3.timer

run_block "Uninstalling section" "${uninstall}"
active=$(in_container systemctl list-units --no-legend --plain --state=active 'glimlist@*' || true)
[[ -z ${active} ]] || { echo "glimlist units still active after the README's Uninstalling: ${active}"; exit 1; }
[[ -f ${root}/etc/glimlist/1.conf && -f ${root}/etc/systemd/system/glimlist@.service.d/override.conf ]] ||
  { echo "the README's Uninstalling removed the sysop's settings"; exit 1; }
[[ ! -e ${root}/usr/bin/glimlist ]] || { echo "glimlist is still installed after the README's Uninstalling"; exit 1; }
echo "ok: the README's Uninstalling leaves no unit active and the sysop's settings in place"

stop_container
