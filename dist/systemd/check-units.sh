#!/usr/bin/env bash
# Runs the .deb's systemd units as a sysop would, under a real systemd: boots a minimal
# Debian in a container (debootstrap, systemd-nspawn), installs the .deb there, puts the
# sample host in /srv/bbs owned by a user bbs, then checks that glimlist@1.service refuses
# to run as root, writes the bulletin as bbs once a drop-in names that user, and that
# glimlist@1.timer can be enabled. Usage: check-units.sh DEB SAMPLEHOST (run as root).
set -euo pipefail
deb=$(realpath "$1")
samplehost=$(realpath "$2")
source "$(dirname "$0")/../../tools/packages.sh"
need_packages debootstrap systemd-container

root=$(mktemp -d /tmp/glimlist-units.XXXXXX)
nspawn=
cleanup() {
  if [[ -n ${nspawn} ]] && kill -0 "${nspawn}" 2>/dev/null; then
    kill "${nspawn}" 2>/dev/null || true
    wait "${nspawn}" 2>/dev/null || true
  fi
  rm -rf "${root}"
}
trap cleanup EXIT

"$(dirname "$0")/../../tools/debian-root.sh" bookworm "${root}" systemd,systemd-sysv,libansilove1,libstdc++6
cp "${deb}" "${root}/root/glimlist.deb"
mkdir -p "${root}/srv/bbs"
"${samplehost}" "${root}/srv/bbs"
mkdir -p "${root}/srv/bbs/c/BBS/GEN"
mv "${root}/srv/bbs/HEADER.ANS" "${root}/srv/bbs/c/BBS/GEN/NEWHEAD.ANS"

# No machine registration and no unit of its own: this machine need not run systemd.
systemd-nspawn -q --keep-unit --register=no -D "${root}" -b </dev/null >"${root}/root/console.log" 2>&1 &
nspawn=$!
pid1=
for _ in $(seq 100); do
  pid1=$(pgrep -P "${nspawn}" -x systemd || true)
  [[ -n ${pid1} ]] && break
  sleep 0.1
done
[[ -n ${pid1} ]] || { echo "the container did not start"; cat "${root}/root/console.log"; exit 1; }
in_container() { nsenter -t "${pid1}" -a env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"; }
state=$(in_container timeout 60 systemctl is-system-running --wait || true)
[[ ${state} == running || ${state} == degraded ]] ||
  { echo "the container's systemd is '${state}':"; tail -n 30 "${root}/root/console.log"; exit 1; }

in_container bash -euo pipefail -c '
  dpkg -i /root/glimlist.deb >/dev/null
  useradd --system --home-dir /srv/bbs bbs
  chown -R bbs: /srv/bbs
  mkdir -p /etc/glimlist
  cp /usr/share/doc/glimlist/examples/glimlist.conf /etc/glimlist/1.conf

  if systemctl start glimlist@1.service 2>/dev/null; then
    echo "glimlist@1.service ran as root"; exit 1
  fi
  journalctl -u glimlist@1 --no-pager -o cat | grep -q "would run as root" ||
    { echo "no word of root in the journal:"; journalctl -u glimlist@1 --no-pager -o cat; exit 1; }

  mkdir -p /etc/systemd/system/glimlist@1.service.d
  printf "[Service]\nUser=bbs\n" >/etc/systemd/system/glimlist@1.service.d/user.conf
  systemctl daemon-reload
  systemctl start glimlist@1.service ||
    { journalctl -u glimlist@1 --no-pager -o cat; exit 1; }
  bulletin=/srv/bbs/c/BBS/GEN/NEWFILES.BBS
  [[ $(stat -c %U "${bulletin}") == bbs ]] || { echo "${bulletin} is not written by bbs"; exit 1; }
  glimview --plain "${bulletin}" | grep -q "Today Stats" || { echo "${bulletin} holds no statistics"; exit 1; }

  systemctl enable --now glimlist@1.timer 2>/dev/null
  systemctl list-timers --no-pager --no-legend glimlist@1.timer | grep -q glimlist@1.service ||
    { echo "glimlist@1.timer is not waiting"; exit 1; }
'
kill -s SIGRTMIN+4 "${pid1}"  # systemd powers off on this signal
wait "${nspawn}" || true
nspawn=
echo "under systemd: the service refuses root, writes the bulletin as bbs, the timer waits"
