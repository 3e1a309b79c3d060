#!/usr/bin/env bash
# The CPU time of one start of glimlist@1.service beside glimlist's own run, under a real
# systemd: a minimal Debian 12 booted in a container with the .deb, the sample host owned by
# bbs, STARTS starts of the unit as shipped (one sandboxed process, glimlist-refresh, which
# refuses root itself), then as many with the shell that refused root before it put back as
# an ExecStartPre= drop-in (a second sandboxed process a start), each start's CPU time from
# the journal's "Consumed" line; and glimlist's own run, as bbs without the unit, from bash's
# times. Prints figures; exits 0 whatever they are.
#
#   bash bench/unit-start.sh DEB [STARTS]   (as root)
set -euo pipefail
(($# >= 1)) || { echo "usage: bench/unit-start.sh DEB [STARTS]" >&2; exit 2; }
deb=$(realpath "$1")
starts=${2:-50}
source "$(dirname "$0")/../.ci/packages.sh"
source "$(dirname "$0")/../.ci/container.sh"
need_packages debootstrap systemd-container
root=$(mktemp -d /tmp/glimlist-unit-start.XXXXXX)
trap stop_container EXIT
boot_container "${root}" bookworm libansilove1,libstdc++6
cp "${deb}" "${root}/root/glimlist.deb"
mkdir -p "${root}/srv/bbs"
# The sample host, made by the .deb's own maker.
dpkg-deb -x "${deb}" "${root}/root/deb"
"${root}/root/deb/usr/bin/glimlist-sample-host" "${root}/srv/bbs" >/dev/null
# shellcheck disable=SC2016 # the container's bash expands it
in_container bash -euo pipefail -c '
  dpkg -i /root/glimlist.deb >/dev/null
  useradd --system bbs
  chown -R bbs: /srv/bbs
  mkdir -p /etc/glimlist /etc/systemd/system/glimlist@.service.d
  cp /usr/share/doc/glimlist/examples/glimlist.conf /etc/glimlist/1.conf
  printf "[Service]\nUser=bbs\nReadWritePaths=/srv/bbs\n" >/etc/systemd/system/glimlist@.service.d/override.conf
  # The journal tells a start'"'"'s CPU time only where its cgroup counts it.
  printf "[Service]\nCPUAccounting=yes\n" >/etc/systemd/system/glimlist@.service.d/cpu.conf
  systemctl daemon-reload
'
# The CPU time, in clock ticks, of the container's systemd and of all it has reaped: every
# process of every start (the sandbox's set-up is done in the started process before it
# runs the program) and systemd's own work for them. This machine's cgroups may count none
# per unit, so the journal's "Consumed" lines are not relied on.
ticks_of_pid1() { awk '{ sub(/^.*\) /, ""); print $12 + $13 + $14 + $15 }' "/proc/${CONTAINER_PID1}/stat"; }
hz=$(getconf CLK_TCK)
run_starts() {
  local before after
  before=$(ticks_of_pid1)
  in_container bash -c "for _ in \$(seq ${starts}); do systemctl start glimlist@1.service; done"
  after=$(ticks_of_pid1)
  awk -v t=$((after - before)) -v hz="${hz}" -v n="${starts}" 'BEGIN { printf "%.1f ms of CPU a start (%d starts)", t * 1000 / hz / n, n }'
}
echo "a start of glimlist@1.service as shipped: $(run_starts)"
printf '%s\n' '[Service]' \
  "ExecStartPre=/bin/sh -c '[ \"\$\$(id -u)\" != 0 ] || { echo \"%n would run as root\" >&2; exit 1; }'" \
  >"${root}/etc/systemd/system/glimlist@.service.d/pre.conf"
in_container systemctl daemon-reload
echo "with the former ExecStartPre= shell: $(run_starts)"
rm "${root}/etc/systemd/system/glimlist@.service.d/pre.conf"
in_container systemctl daemon-reload
# glimlist's own run, as bbs in a plain shell: the shell's children's CPU time from its stat.
runs=$((starts * 10))
# shellcheck disable=SC2016 # the container's bash expands it
own=$(in_container runuser -u bbs -- bash -c '
  cd /srv/bbs/c/BBS/GEN
  export SYSTEM="C:\BBS" GLIMLIST_DRIVE_C=/srv/bbs/c
  for _ in $(seq '"${runs}"'); do glimlist 1 OWN.BBS NEWHEAD.ANS >/dev/null || exit 1; done
  awk "{ sub(/^.*\\) /, \"\"); print \$14 + \$15 }" /proc/$$/stat')
awk -v t="${own}" -v hz="${hz}" -v n="${runs}" 'BEGIN { printf "glimlist'"'"'s own run, as bbs in a shell: %.1f ms of CPU a run (%d runs)\n", t * 1000 / hz / n, n }'
