#!/usr/bin/env bash
# Runs the .deb's systemd units as a sysop would, under a real systemd: boots a minimal
# Debian in a container (debootstrap, systemd-nspawn), installs the .deb there, puts the
# sample host in /srv/bbs owned by a user bbs, then checks that glimlist@1.service refuses
# to run as root and, through glimlist-refresh, writes the bulletin as bbs once a drop-in
# names that user and the host's tree, keeping the shown bulletin's permission bits; that a
# link at the shown name leading out of the host's tree (to the user's home) leaves its
# target untouched; that a reader never finds the shown bulletin cut or missing while it is
# made again and again from a log of 20,000 of today's uploads (node 2); that folders of the
# service's that another user of its group, who may write GEN, renamed to staging names keep
# every file through those 100 refreshes, each named in the journal as left; that a run failing
# on a log cut inside a record leaves the shown bulletin as it was; that a lock file another
# user holds a flock on is said in the journal and the start fails at GLIMLIST_LOCK_WAIT's
# bound; that a folder on the way (GEN/PUB, GEN) replaced by that user's link ends the start
# with 5, naming the link, and writes nothing, where a link of root's on the way is followed;
# that nodes 1 and 2, whose bulletins share a folder, each keep their own
# whole bulletin while both timers fire at once; that with glimlist@1.path an upload is in
# the shown bulletin within 5 s and a burst of 1,000 leaves the path unit waiting and lists
# them all; that node 2's path unit watches node 2's own log with no drop-in (the generator);
# that glimlist@1.timer waits for the next hour; that a start systemd failed is tried again
# within 10 s; that the journal says the first bulletin is made, names no staging folder and,
# without ReadWritePaths=, names that setting; and that a missing or wrong settings file is
# named in the journal. Usage: check-units.sh DEB
# BENCHHOST (the host writer of a native build, bench/glimlist-benchhost; run as root).
set -euo pipefail
deb=$(realpath "$1")
benchhost=$(realpath "$2")
source "$(dirname "$0")/../../.ci/packages.sh"
source "$(dirname "$0")/../../.ci/container.sh"
need_packages debootstrap systemd-container

root=$(mktemp -d /tmp/glimlist-units.XXXXXX)
trap stop_container EXIT
# GLIMLIST_UNITS_SUITE=trixie tries the units under Debian 13 instead.
boot_container "${root}" "${GLIMLIST_UNITS_SUITE:-bookworm}" libansilove1,libstdc++6
# The last lines the unit left in the container's journal, shown when a check of it fails.
journal_of() { in_container journalctl -u "$1" --no-pager -o cat | tail -n 30; }
cp "${deb}" "${root}/root/glimlist.deb"
mkdir -p "${root}/srv/bbs"
# The sample host, made by the .deb's own maker.
dpkg-deb -x "${deb}" "${root}/root/deb"
"${root}/root/deb/usr/bin/glimlist-sample-host" "${root}/srv/bbs" >/dev/null
# Node 2: 20,000 uploads, all of today (a bulletin of about 350 KB), in C:\BBS\NODE2.
"${benchhost}" "${root}/srv/bbs" --node 2 --records 20000 --today 20000
rm "${root}/srv/bbs/HEADER.ANS"
log="${root}/srv/bbs/c/BBS/LOGS/UPLOAD.DAT"
shown="${root}/srv/bbs/c/BBS/GEN/NEWFILES.BBS"
shown2="${root}/srv/bbs/c/BBS/GEN/NEWFILES.2"

# shellcheck disable=SC2016 # the container's bash expands it
in_container bash -euo pipefail -c "$(declare -f journal_cursor journal_since)"'
  dpkg -i /root/glimlist.deb >/dev/null
  useradd --system --create-home --home-dir /home/bbs bbs
  chown -R bbs: /srv/bbs
  mkdir -p /etc/glimlist
  cp /usr/share/doc/glimlist/examples/glimlist.conf /etc/glimlist/1.conf
  sed "s/NEWFILES.BBS/NEWFILES.2/" /etc/glimlist/1.conf >/etc/glimlist/2.conf

  if systemctl start glimlist@1.service 2>/dev/null; then
    echo "glimlist@1.service ran as root"; exit 1
  fi
  grep -q "would run as root" <<<"$(journalctl -u glimlist@1 --no-pager -o cat)" ||
    { echo "no word of root in the journal:"; journalctl -u glimlist@1 --no-pager -o cat; exit 1; }

  # For every node at once: a drop-in of the template.
  mkdir -p /etc/systemd/system/glimlist@.service.d
  printf "[Service]\nUser=bbs\nReadWritePaths=/srv/bbs\n" >/etc/systemd/system/glimlist@.service.d/user.conf
  systemctl daemon-reload
  systemctl start glimlist@1.service ||
    { journalctl -u glimlist@1 --no-pager -o cat; exit 1; }
  # The first bulletin is made, and no line names a staging folder, which the sysop never made.
  journal=$(journalctl -u glimlist@1 --no-pager -o cat)
  grep -q "NEWFILES.BBS is made: the first bulletin of that name" <<<"${journal}" ||
    { echo "the first bulletin is not said to be made:"; tail -n 5 <<<"${journal}"; exit 1; }
  ! grep -qF "\$\$\$" <<<"${journal}" || { echo "the journal names a staging folder:"; grep -F "\$\$\$" <<<"${journal}"; exit 1; }
  bulletin=/srv/bbs/c/BBS/GEN/NEWFILES.BBS
  [[ $(stat -c %U "${bulletin}") == bbs ]] || { echo "${bulletin} is not written by bbs"; exit 1; }
  grep -q "Today Stats" <<<"$(glimview --plain "${bulletin}")" || { echo "${bulletin} holds no statistics"; exit 1; }

  # The next run replaces the shown bulletin (a new file) and keeps its permission bits.
  chmod 640 "${bulletin}"
  before=$(stat -c %i "${bulletin}")
  systemctl start glimlist@1.service
  [[ $(stat -c %i "${bulletin}") != "${before}" ]] || { echo "${bulletin} was rewritten in place"; exit 1; }
  [[ $(stat -c %a "${bulletin}") == 640 ]] || { echo "${bulletin} lost its permission bits: $(stat -c %a "${bulletin}")"; exit 1; }
  # Read by the host through a group of its own: the sandbox keeps the service from changing
  # the group of a file, which the journal says, and with Group= in the drop-in the group stays.
  groupadd --system callers
  chgrp callers "${bulletin}"
  cursor=$(journal_cursor)
  systemctl start glimlist@1.service
  grep -q "Group=callers" <<<"$(journal_since "${cursor}" glimlist@1)" ||
    { echo "no word in the journal of the group the bulletin lost:"; journalctl -u glimlist@1 --no-pager -o cat | tail -n 5; exit 1; }
  mkdir -p /etc/systemd/system/glimlist@1.service.d
  printf "[Service]\nGroup=callers\n" >/etc/systemd/system/glimlist@1.service.d/group.conf
  systemctl daemon-reload
  chgrp callers "${bulletin}"
  systemctl start glimlist@1.service
  [[ $(stat -c "%G %a" "${bulletin}") == "callers 640" ]] ||
    { echo "with Group=callers, ${bulletin} is $(stat -c "%G %a" "${bulletin}")"; exit 1; }
  systemctl start glimlist@2.service ||
    { journalctl -u glimlist@2 --no-pager -o cat; exit 1; }
'

# The service writes the host's tree alone: a link at the shown name to a file of the user's
# home or of another tree the user owns (there, or to be made) leaves it as it was, or
# missing, and the link in place; a link within the tree is followed.
# shellcheck disable=SC2016 # the container's bash expands it
in_container bash -euo pipefail -c '
  bulletin=/srv/bbs/c/BBS/GEN/NEWFILES.BBS
  home=$(getent passwd bbs | cut -d : -f 6)
  mkdir -p /srv/other
  printf "the profile\n" >"${home}/.profile"
  printf "other data\n" >/srv/other/data
  chown -R bbs: "${home}" /srv/other
  touch /root/links.stamp
  mv "${bulletin}" /root/shown.bbs
  for target in "${home}/.profile" "${home}/new" /srv/other/data /srv/other/new; do
    before=$(cat "${target}" 2>/dev/null || echo missing)
    ln -s "${target}" "${bulletin}"
    if systemctl start glimlist@1.service 2>/dev/null; then
      echo "glimlist@1.service wrote through a link to ${target}"; exit 1
    fi
    [[ $(cat "${target}" 2>/dev/null || echo missing) == "${before}" ]] || { echo "a link at the shown name changed ${target}"; exit 1; }
    [[ $(readlink "${bulletin}") == "${target}" ]] || { echo "the link to ${target} is gone"; exit 1; }
    rm "${bulletin}"
  done
  written=$(find "${home}" /srv/other -newer /root/links.stamp)
  [[ -z ${written} ]] || { echo "the service wrote outside the host tree: ${written}"; exit 1; }
  mv /root/shown.bbs /srv/bbs/c/BBS/GEN/REAL.BBS
  ln -s REAL.BBS "${bulletin}"
  systemctl start glimlist@1.service || { journalctl -u glimlist@1 --no-pager -o cat | tail -n 5; exit 1; }
  [[ -L ${bulletin} ]] && grep -q "Today Stats" <<<"$(glimview --plain /srv/bbs/c/BBS/GEN/REAL.BBS)" ||
    { echo "a link within the host tree was not followed"; exit 1; }
  rm "${bulletin}"
  mv /srv/bbs/c/BBS/GEN/REAL.BBS "${bulletin}"
'

# A folder writer: intruder, a second user of the group bbs, may write GEN (2775, no sticky
# bit), as on a host whose sysop shares the folder. It renames folders of the service's to
# staging names: one of mode 0755 holding a menu, one of 0700 holding a NEW of 0600 beside a
# menu. Node 2's bulletin is in GEN too, so each of its 100 refreshes below sweeps them: every
# file must stay, and the journal name each folder as left, with why.
gen="${root}/srv/bbs/c/BBS/GEN"
renamed=("ART00000.\$\$\$:its permission bits are 0755, not a staging folder's 0700"
  "SAVE0000.\$\$\$:it holds MENU.ANS, which no refresh makes")
# shellcheck disable=SC2016 # the container's bash expands it
in_container bash -euo pipefail -c '
  gen=/srv/bbs/c/BBS/GEN
  useradd --system --gid "$(id -g bbs)" --no-create-home intruder
  chmod 2775 "${gen}"
  # Without the set-group-ID bit that a folder made in GEN takes from it (the leading 00 clears it).
  mkdir "${gen}/ART" "${gen}/SAVE"
  chmod 00755 "${gen}/ART"
  chmod 00700 "${gen}/SAVE"
  printf "the menu\n" >"${gen}/ART/MENU.ANS"
  printf "a saved page\n" >"${gen}/SAVE/NEW"
  printf "the old menu\n" >"${gen}/SAVE/MENU.ANS"
  chmod 0600 "${gen}/SAVE/NEW"
  chown -R bbs: "${gen}/ART" "${gen}/SAVE"
  runuser -u intruder -- mv "${gen}/ART" "${gen}/ART00000.\$\$\$"
  runuser -u intruder -- mv "${gen}/SAVE" "${gen}/SAVE0000.\$\$\$"
'
# Each folder and file with its mode, owner and contents.
tree_of() { (cd "${gen}" && find "${@%%:*}" -printf '%p %y %m %U %s\n' -type f -exec md5sum {} + | sort); }
kept=$(tree_of "${renamed[@]}")
sweeps=$(journal_cursor)

# A reader reads the shown bulletin of node 2 over and over while it is made 100 times: it
# must always find the bulletin, ending with its closing line.
finished() { [[ $(tail -c 40 "$1" 2>/dev/null | tr -d '\0\001') == *"Made by Glimlist, the Glimmerlog --"* ]]; }
finished "${shown2}" || { echo "node 2's bulletin does not end with its closing line"; exit 1; }
stop="${root}/root/reader.stop"
(
  reads=0 bad=0
  until [[ -e ${stop} ]]; do
    finished "${shown2}" || bad=$((bad + 1))
    reads=$((reads + 1))
  done
  echo "${reads} ${bad}" >"${root}/root/reader.count"
) &
reader=$!
started=${SECONDS}
# shellcheck disable=SC2016 # the container's bash expands it
in_container bash -euo pipefail -c 'for _ in $(seq 100); do systemctl start glimlist@2.service; done' ||
  { touch "${stop}"; wait "${reader}"; echo "a refresh of node 2 failed:"; journal_of glimlist@2.service; exit 1; }
touch "${stop}"
wait "${reader}"
read -r reads bad <"${root}/root/reader.count"
echo "100 refreshes of a 20,000-upload bulletin in $((SECONDS - started)) s: ${reads} reads, ${bad} cut or missing"
((bad == 0 && reads >= 100)) || { echo "the reader saw a cut or missing bulletin (or read too little)"; exit 1; }
[[ $(tree_of "${renamed[@]}") == "${kept}" ]] ||
  { echo "100 refreshes changed the service's renamed folders:"; diff <(echo "${kept}") <(tree_of "${renamed[@]}") || true; exit 1; }
swept=$(journal_since "${sweeps}" glimlist@2.service)
for folder in "${renamed[@]}"; do
  said="${gen#"${root}"}/${folder%%:*} is left: it has a staging folder's name, but ${folder#*:}"
  times=$(grep -cF "${said}" <<<"${swept}" || true)
  ((times >= 100)) || { echo "100 refreshes said ${times} times: ${said}"; grep -F "${folder%%:*}" <<<"${swept}" | tail -n 3; exit 1; }
done
echo "the service's folders, renamed to staging names by another user, are left by 100 refreshes, each file, and named"
rm -r "${gen}/ART00000.\$\$\$" "${gen}/SAVE0000.\$\$\$"

# A log cut inside a record, as the host leaves it in the middle of an append: the run
# fails with runtime error 100 and the callers still see the bulletin as it was.
cp "${log}" "${root}/root/upload.dat"
cp "${shown}" "${root}/root/shown.bbs"
truncate -s -50 "${log}"
# shellcheck disable=SC2016 # the container's bash expands it
in_container bash -euo pipefail -c "$(declare -f journal_cursor journal_since)"'
  cursor=$(journal_cursor)
  if systemctl start glimlist@1.service 2>/dev/null; then
    echo "glimlist@1.service ran on a cut log"; exit 1
  fi
  grep -q "Runtime error 100 at " <<<"$(journal_since "${cursor}" glimlist@1)" ||
    { echo "no runtime error 100 in the journal:"; journalctl -u glimlist@1 --no-pager -o cat | tail -n 5; exit 1; }
'
cmp "${root}/root/shown.bbs" "${shown}" || { echo "the failed run changed the shown bulletin"; exit 1; }
cp "${root}/root/upload.dat" "${log}"

# intruder holds a flock on node 1's lock file (which it may read, as every user may): the
# refresh says in the journal that it waits for that lock, before it ends, and gives up after
# the bound that a drop-in sets with GLIMLIST_LOCK_WAIT (5 s, where 120 s is the default), the
# start failing with exit status 1, not tried again, and the shown bulletin as it was.
# shellcheck disable=SC2016 # the container's bash expands it
in_container bash -euo pipefail -c "$(declare -f journal_cursor journal_since)"'
  lock=/srv/bbs/c/BBS/GEN/NEWFILES.BBS.lck
  bulletin=/srv/bbs/c/BBS/GEN/NEWFILES.BBS
  printf "[Service]\nEnvironment=GLIMLIST_LOCK_WAIT=5\n" >/etc/systemd/system/glimlist@1.service.d/lock-wait.conf
  systemctl daemon-reload
  systemd-run -q --unit=intruder-lock -p User=intruder flock "${lock}" sleep infinity
  for _ in $(seq 300); do
    systemctl is-active -q intruder-lock || { echo "intruder could not lock ${lock}:"; journalctl -u intruder-lock --no-pager -o cat; exit 1; }
    flock -n "${lock}" true || break
    sleep 0.1
  done
  ! flock -n "${lock}" true || { echo "intruder does not hold ${lock} after 30 s"; exit 1; }
  before=$(stat -c %i "${bulletin}")
  cursor=$(journal_cursor)
  started=$(date +%s%N)
  status=0
  timeout 60 systemctl start glimlist@1.service 2>/dev/null || status=$?
  took=$((($(date +%s%N) - started) / 1000000))
  ((status != 124)) || { echo "glimlist@1.service still waits for a lock held by another user after 60 s"; exit 1; }
  ((status != 0)) || { echo "glimlist@1.service ran while another user held its lock"; exit 1; }
  said=$(journal_since "${cursor}" glimlist@1.service)
  # When the wait was said, from the times the journal gives its lines (seconds since 1970).
  stamped=$(journalctl -q --after-cursor="${cursor}" -u glimlist@1.service --no-pager -o short-unix)
  told=$(grep -m 1 -F "* Waiting for the lock" <<<"${stamped}" || true)
  waiting=$(grep -m 1 -nF "* Waiting for the lock ${lock}" <<<"${said}" || true)
  ended=$(grep -m 1 -nF "Main process exited, code=exited, status=1/FAILURE" <<<"${said}" || true)
  [[ -n ${waiting} && -n ${ended} ]] && ((${waiting%%:*} < ${ended%%:*})) ||
    { echo "the journal does not say, before the refresh ended with 1, that it waits for ${lock}:"; tail -n 8 <<<"${said}"; exit 1; }
  grep -qF "it stayed locked for 5 seconds" <<<"${said}" ||
    { echo "the journal does not say the lock stayed held for the bound of 5 s:"; tail -n 8 <<<"${said}"; exit 1; }
  systemctl is-failed -q glimlist@1.service || { echo "a start given up on a held lock is tried again"; exit 1; }
  [[ $(stat -c %i "${bulletin}") == "${before}" ]] || { echo "a refresh without its lock replaced ${bulletin}"; exit 1; }
  echo "a lock held by another user: glimlist@1.service said so after" \
    "$(awk -v a="${started}" -v b="${told%% *}" "BEGIN { printf \"%d\", b * 1000 - a / 1000000 }") ms and failed after ${took} ms"
  systemctl stop intruder-lock
  rm /etc/systemd/system/glimlist@1.service.d/lock-wait.conf
  systemctl daemon-reload
'

# The sysop keeps node 1's bulletin in GEN/PUB behind a link of root's at the shown name, which
# the refresh follows. intruder then replaces a folder on the way with a link of its own to a
# folder holding NEWFILES.BBS, a link to a file of the service's: first GEN/PUB, which its
# write access to GEN allows, then GEN itself, as one who may write C:\BBS could. Each start
# fails with 5 and the journal names the link; nothing is written anywhere in the tree.
# shellcheck disable=SC2016 # the container's bash expands it
in_container bash -euo pipefail -c "$(declare -f journal_cursor journal_since)"'
  bbs=/srv/bbs/c/BBS
  bulletin=${bbs}/GEN/NEWFILES.BBS
  mkdir "${bbs}/GEN/PUB"
  chown bbs: "${bbs}/GEN/PUB"
  mv "${bulletin}" "${bbs}/GEN/PUB/NEWFILES.BBS"
  ln -s PUB/NEWFILES.BBS "${bulletin}"
  before=$(stat -c %i "${bbs}/GEN/PUB/NEWFILES.BBS")
  systemctl start glimlist@1.service || { echo "a refresh through a link of root'"'"'s on the way failed:"; journalctl -u glimlist@1 --no-pager -o cat | tail -n 5; exit 1; }
  [[ -L ${bulletin} && $(stat -c %i "${bbs}/GEN/PUB/NEWFILES.BBS") != "${before}" ]] ||
    { echo "a refresh through a link of root'"'"'s did not replace the file it leads to"; exit 1; }
  printf "data of the service\n" >"${bbs}/VICTIM.DAT"
  chown bbs: "${bbs}/VICTIM.DAT"
  chmod g+w "${bbs}"
  for way in GEN/PUB:GEN/EVIL GEN:EVIL; do
    link=${bbs}/${way%%:*} evil=${bbs}/${way#*:}
    runuser -u intruder -- mkdir "${evil}"
    runuser -u intruder -- ln -s "${bbs}/VICTIM.DAT" "${evil}/NEWFILES.BBS"
    runuser -u intruder -- mv "${link}" "${link}.OLD"
    runuser -u intruder -- ln -s "${evil}" "${link}"
    touch /root/walk.stamp
    cursor=$(journal_cursor)
    status=0
    systemctl start glimlist@1.service 2>/dev/null || status=$?
    [[ $(systemctl show -p ExecMainStatus --value glimlist@1.service) == 5 ]] ||
      { echo "with ${link} a link of another user'"'"'s, glimlist@1.service ended with ${status}:"; journal_since "${cursor}" glimlist@1 | tail -n 5; exit 1; }
    said="the link ${link} is user $(id -u intruder)'"'"'s, not root'"'"'s, this user'"'"'s or its folder owner'"'"'s: it is not followed"
    grep -qF "${said}" <<<"$(journal_since "${cursor}" glimlist@1)" ||
      { echo "the journal does not say: ${said}"; journal_since "${cursor}" glimlist@1 | tail -n 5; exit 1; }
    written=$(find /srv/bbs -newer /root/walk.stamp)
    [[ -z ${written} && $(cat "${bbs}/VICTIM.DAT") == "data of the service" ]] ||
      { echo "through another user'"'"'s link at ${link} the service wrote: ${written:-${bbs}/VICTIM.DAT}"; exit 1; }
    rm "${link}"
    mv "${link}.OLD" "${link}"
    rm -r "${evil}"
  done
  chmod g-w "${bbs}"
  rm "${bbs}/VICTIM.DAT" "${bulletin}"
  mv "${bbs}/GEN/PUB/NEWFILES.BBS" "${bulletin}"
  rmdir "${bbs}/GEN/PUB"
'
echo "a link of root's on the way is followed; another user's, at GEN/PUB or GEN, ends the start with 5, named, nothing written"

# Nodes 1 and 2 share C:\BBS\GEN (NEWFILES.BBS and NEWFILES.2): both timers fire in the same
# second, every 5 s for a while, and a reader of each bulletin must always find it whole and
# its own node's.
own() { finished "$1" && grep -aq "24hrStats node$2 |" "$1"; }
in_container bash -euo pipefail -c '
  mkdir -p /etc/systemd/system/glimlist@.timer.d
  printf "[Timer]\nOnCalendar=\nOnCalendar=*:*:0/5\nPersistent=false\n" >/etc/systemd/system/glimlist@.timer.d/often.conf
  systemctl daemon-reload
  systemctl start glimlist@1.timer glimlist@2.timer
'
cursor=$(journal_cursor)
reads=0 bad=0
started=${SECONDS}
while ((SECONDS - started < 20)); do
  own "${shown}" 1 || bad=$((bad + 1))
  own "${shown2}" 2 || bad=$((bad + 1))
  reads=$((reads + 2))
done
# Stopping a timer leaves a refresh it started running: the check waits, a minute at most,
# until neither service runs, so that no refresh is still at work below.
# shellcheck disable=SC2016 # the container's bash expands it
in_container bash -euo pipefail -c '
  systemctl stop glimlist@1.timer glimlist@2.timer
  rm -r /etc/systemd/system/glimlist@.timer.d
  systemctl daemon-reload
  for _ in $(seq 600); do
    [[ -z $(systemctl is-active glimlist@1.service glimlist@2.service | grep -vxE "inactive|failed") ]] && exit 0
    sleep 0.1
  done
  echo "a refresh still runs a minute after the timers stopped"; exit 1
'
for node in 1 2; do
  runs=$(grep -c "is replaced by the new bulletin" <<<"$(journal_since "${cursor}" "glimlist@${node}.service")" || true)
  ((runs >= 2)) || { echo "node ${node}'s timer made ${runs} bulletins in 20 s"; exit 1; }
  ! in_container systemctl is-failed -q "glimlist@${node}.service" || { echo "glimlist@${node}.service failed:"; journal_of "glimlist@${node}.service"; exit 1; }
done
echo "both timers at once for 20 s: ${reads} reads, ${bad} cut, missing or another node's"
((bad == 0)) || { echo "a reader found a bulletin cut, missing or another node's"; exit 1; }
# Each refresh removes its staging folder (K3J9VQ2A.$$$) once its bulletin is in place.
shopt -s nullglob
left=("$(dirname "${shown}")"/*.\$\$\$ "$(dirname "${shown2}")"/*.\$\$\$)
shopt -u nullglob
((${#left[@]} == 0)) || { echo "a staging folder is left: ${left[*]}"; exit 1; }

# On each upload: each node's path unit watches the log that its settings lead to, found by
# glimlist-generator (node 1's in C:\BBS\LOGS, node 2's in C:\BBS\NODE2), with no drop-in of
# the sysop's: a node is its settings file and one systemctl enable.
# shellcheck disable=SC2016 # the container's bash expands it
in_container bash -euo pipefail -c '
  systemctl enable --now glimlist@1.path glimlist@2.path 2>/dev/null
  for node in 1 2; do
    systemctl is-active -q "glimlist@${node}.path" || { echo "glimlist@${node}.path is not waiting"; exit 1; }
  done
  for watched in 1:/srv/bbs/c/BBS/LOGS/UPLOAD.DAT 2:/srv/bbs/c/BBS/NODE2/UPLOAD.DAT; do
    unit=$(systemctl cat "glimlist@${watched%%:*}.path")
    grep -qxF "PathChanged=${watched#*:}" <<<"${unit}" || { echo "glimlist@${watched%%:*}.path does not watch ${watched#*:}:"; echo "${unit}"; exit 1; }
  done
'
lists() { grep -aq "$1" "${shown}" 2>/dev/null; }
"${benchhost}" --append "${log}" ONE 1
started=$(date +%s%N)
until lists ONE0001.ZIP; do
  (($(date +%s%N) - started < 5000000000)) || { echo "an upload is not in the shown bulletin after 5 s"; exit 1; }
  sleep 0.05
done
echo "an upload is in the shown bulletin after $((($(date +%s%N) - started) / 1000000)) ms"
"${benchhost}" --append "${root}/srv/bbs/c/BBS/NODE2/UPLOAD.DAT" TWO 1
started=$(date +%s%N)
until grep -aq TWO0001.ZIP "${shown2}" 2>/dev/null; do
  (($(date +%s%N) - started < 5000000000)) || { echo "an upload of node 2's own log is not in its bulletin after 5 s"; exit 1; }
  sleep 0.05
done
echo "an upload of node 2's own log is in its bulletin after $((($(date +%s%N) - started) / 1000000)) ms"

# 1,000 uploads in a second: a few runs, the path unit still waiting, every upload listed.
cursor=$(journal_cursor)
"${benchhost}" --append "${log}" BURST 1000 1000
for _ in $(seq 300); do
  lists BURST1000.ZIP && [[ $(in_container systemctl is-active glimlist@1.service || true) == inactive ]] && break
  sleep 0.1
done
in_container systemctl is-active -q glimlist@1.path || { echo "glimlist@1.path stopped after a burst of uploads"; exit 1; }
! in_container systemctl is-failed -q glimlist@1.service || { echo "glimlist@1.service failed in a burst of uploads:"; journal_of glimlist@1.service; exit 1; }
listed=$(grep -aoE 'BURST[0-9]{4}\.ZIP' "${shown}" | sort -u | wc -l)
if ((listed != 1000)); then
  echo "the shown bulletin lists ${listed} of the 1,000 uploads of a burst; not listed:" \
    "$(comm -13 <(grep -aoE 'BURST[0-9]{4}\.ZIP' "${shown}" | sort -u) <(printf 'BURST%04d.ZIP\n' $(seq 1000)) | sed -n '1,25p' | tr '\n' ' ')"
  journal_since "${cursor}" glimlist@1.service | tail -n 40
  exit 1
fi
journal=$(journal_since "${cursor}" glimlist@1.service)
starts=$(grep -c "^Finished" <<<"${journal}" || true)
echo "1,000 uploads in a second: $(grep -c "Creating glimmerlog bulletin" <<<"${journal}") runs in" \
  "${starts} starts of the service, all of them listed"
# A glimlist run only reads the log, raising no write event: that must not start it again.
sleep 2
again=$(grep -c "^Finished" <<<"$(journal_since "${cursor}" glimlist@1.service)" || true)
((again == starts)) || { echo "glimlist@1.service keeps starting with no upload: ${starts}, then ${again} starts"; exit 1; }

# shellcheck disable=SC2016 # the container's bash expands it
in_container bash -euo pipefail -c '
  systemctl enable --now glimlist@1.timer 2>/dev/null
  next=$(systemctl list-timers --no-pager --no-legend glimlist@1.timer)
  [[ ${next} == *glimlist@1.service* ]] || { echo "glimlist@1.timer is not waiting"; exit 1; }
  [[ ${next} == *":00:00 "* ]] || { echo "glimlist@1.timer does not wait for the hour: ${next}"; exit 1; }
'
# A start that systemd itself fails (here 200/CHDIR, its working folder not there yet) is tried
# again within seconds: once the folder is made, the bulletin is made again within 10 s.
# shellcheck disable=SC2016 # the container's bash expands it
in_container bash -euo pipefail -c '
  bulletin=/srv/bbs/c/BBS/GEN/NEWFILES.BBS
  printf "[Service]\nWorkingDirectory=/srv/bbs/later\n" >/etc/systemd/system/glimlist@1.service.d/later.conf
  systemctl daemon-reload
  cursor=$(journalctl --show-cursor -n 0 -q | sed -n "s/^-- cursor: //p")
  before=$(stat -c %i "${bulletin}")
  systemctl start --no-block glimlist@1.service
  for _ in $(seq 300); do
    journalctl --sync
    grep -q "status=200/CHDIR" <<<"$(journalctl --after-cursor="${cursor}" -u glimlist@1.service --no-pager -o cat)" && break
    sleep 0.1
  done
  grep -q "status=200/CHDIR" <<<"$(journalctl --after-cursor="${cursor}" -u glimlist@1.service --no-pager -o cat)" ||
    { echo "systemd did not fail the start on a missing working folder"; exit 1; }
  mkdir /srv/bbs/later
  started=$(date +%s%N)
  until [[ $(stat -c %i "${bulletin}") != "${before}" ]]; do
    (($(date +%s%N) - started < 10000000000)) ||
      { echo "a start systemd failed was not tried again within 10 s:"; journalctl -u glimlist@1.service --no-pager -o cat | tail -n 8; exit 1; }
    sleep 0.1
  done
  echo "a start systemd failed is tried again: the bulletin is made $((($(date +%s%N) - started) / 1000000)) ms after the folder was"
  rm /etc/systemd/system/glimlist@1.service.d/later.conf
  systemctl daemon-reload

  # Without ReadWritePaths= the host tree is read-only inside the unit: the journal names
  # the setting, not only the read-only file system, and the start is not tried again (the
  # drop-in sorts after the template'"'"'s, which names the tree).
  printf "[Service]\nReadWritePaths=\n" >/etc/systemd/system/glimlist@1.service.d/zz-nowrite.conf
  systemctl daemon-reload
  cursor=$(journalctl --show-cursor -n 0 -q | sed -n "s/^-- cursor: //p")
  if systemctl start glimlist@1.service 2>/dev/null; then echo "glimlist@1.service ran without ReadWritePaths="; exit 1; fi
  journalctl --sync
  said=$(journalctl --after-cursor="${cursor}" -u glimlist@1.service --no-pager -o cat)
  grep -q "Read-only file system, as inside glimlist@1.service every folder is but those its drop-in names with ReadWritePaths= (systemctl edit glimlist@.service)" <<<"${said}" ||
    { echo "without ReadWritePaths= the journal does not name it:"; tail -n 5 <<<"${said}"; exit 1; }
  systemctl is-failed -q glimlist@1.service || { echo "a start without ReadWritePaths= is tried again"; exit 1; }
  rm /etc/systemd/system/glimlist@1.service.d/zz-nowrite.conf
  systemctl daemon-reload

  # A node whose settings file is missing, or holds a wrong name, fails naming the file and
  # the word, and is not tried again.
  sed "s/GLIMLIST_OUTFILE/GLIMLIST_OUTFIEL/" /etc/glimlist/1.conf >/etc/glimlist/8.conf
  for case in "9:/etc/glimlist/9.conf, the settings of node 9, is missing" "8:/etc/glimlist/8.conf, line" "8:GLIMLIST_OUTFIEL is no setting glimlist knows"; do
    node=${case%%:*}
    if systemctl start "glimlist@${node}.service" 2>/dev/null; then echo "glimlist@${node}.service ran"; exit 1; fi
    journalctl --sync
    grep -qF "${case#*:}" <<<"$(journalctl -u "glimlist@${node}.service" --no-pager -o cat)" ||
      { echo "the journal does not say \"${case#*:}\":"; journalctl -u "glimlist@${node}.service" --no-pager -o cat | tail -n 5; exit 1; }
    systemctl is-failed -q "glimlist@${node}.service" || { echo "glimlist@${node}.service is tried again: $(systemctl is-active "glimlist@${node}.service")"; exit 1; }
  done
  rm /etc/glimlist/8.conf
'
stop_container
echo "under systemd: the service refuses root, writes the bulletin as bbs and replaces it whole, only after a good run, each node its own; each path unit watches its node's log, the timer waits; a failed start is tried again; a wrong settings file is named"
