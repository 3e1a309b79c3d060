#!/usr/bin/env bash
# Removes and purges the .deb on a host whose node 1 is set up as the README says, under a real
# systemd in a container: /etc/glimlist/1.conf, drop-ins naming the user and the upload log,
# glimlist@1.path and glimlist@1.timer enabled and running. After apt-get remove no glimlist
# unit is active and an upload starts nothing that fails; the settings and drop-ins stay; apt-get
# purge works, drops the enabled instances' links and keeps the sysop's files.
# Usage: deb_removal_test.sh DEB BENCHHOST [SUITE] (as root; SUITE bookworm by default).
set -euo pipefail
deb=$(realpath "$1")
benchhost=$(realpath "$2")
suite=${3:-bookworm}
top=$(cd "$(dirname "$0")/.." && pwd)
source "${top}/.ci/packages.sh"
source "${top}/.ci/container.sh"
need_packages debootstrap systemd-container

root=$(mktemp -d /tmp/glimlist-removal.XXXXXX)
trap stop_container EXIT
boot_container "${root}" "${suite}"
cp "${deb}" "${root}/root/glimlist.deb"
mkdir -p "${root}/srv/bbs"
# The sample host, made by the .deb's own maker, its header where the example settings name it.
dpkg-deb -x "${deb}" "${root}/root/deb"
"${root}/root/deb/usr/bin/glimlist-sample-host" "${root}/srv/bbs" >/dev/null

cat >"${root}/root/remove.sh" <<'SCRIPT'
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq /root/glimlist.deb >/dev/null
  useradd --system --home-dir /srv/bbs bbs
  chown -R bbs: /srv/bbs
  mkdir -p /etc/glimlist
  cp /usr/share/doc/glimlist/examples/glimlist.conf /etc/glimlist/1.conf
  mkdir -p /etc/systemd/system/glimlist@1.service.d /etc/systemd/system/glimlist@1.path.d
  printf "[Service]\nUser=bbs\nReadWritePaths=/srv/bbs\n" >/etc/systemd/system/glimlist@1.service.d/override.conf
  printf "[Path]\nPathChanged=\nPathChanged=/srv/bbs/c/BBS/LOGS/UPLOAD.DAT\n" >/etc/systemd/system/glimlist@1.path.d/override.conf
  systemctl daemon-reload
  systemctl enable --now glimlist@1.path glimlist@1.timer 2>/dev/null
  systemctl start glimlist@1.service || { journalctl -u glimlist@1 --no-pager -o cat; exit 1; }
  for unit in glimlist@1.path glimlist@1.timer; do
    systemctl is-active -q "${unit}" || { echo "${unit} is not running before the removal"; exit 1; }
  done

  apt-get remove -y -qq glimlist >/dev/null
  active=$(systemctl list-units --all --no-legend --plain "glimlist@*" | awk '$3 == "active"')
  [[ -z ${active} ]] || { echo "after apt-get remove these glimlist units are active:"; echo "${active}"; exit 1; }
  [[ $(dpkg-query -W -f='${db:Status-Status}' glimlist) == config-files ]] ||
    { echo "dpkg forgot glimlist on removal: there is nothing to purge"; exit 1; }
  for kept in /etc/glimlist/1.conf /etc/systemd/system/glimlist@1.service.d/override.conf \
              /etc/systemd/system/glimlist@1.path.d/override.conf; do
    [[ -f ${kept} ]] || { echo "apt-get remove took the sysop's ${kept}"; exit 1; }
  done
SCRIPT
in_container bash -euo pipefail /root/remove.sh
# An upload after the removal: nothing may start, so nothing fails. A failure shows at once
# (the path unit would start the service within milliseconds); watched for 3 s.
cursor=$(journal_cursor)
"${benchhost}" --append "${root}/srv/bbs/c/BBS/LOGS/UPLOAD.DAT" LATE 1 >/dev/null
for _ in $(seq 30); do
  failed=$(in_container systemctl list-units --failed --no-legend --plain)
  started=$(journal_since "${cursor}" 'glimlist@*')
  [[ -z ${failed} && -z ${started} ]] ||
    { echo "an upload after apt-get remove started something:"; echo "${failed}"; echo "${started}"; exit 1; }
  sleep 0.1
done

cat >"${root}/root/purge.sh" <<'SCRIPT'
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq glimlist >/dev/null
  [[ -z $(dpkg-query -W -f='${db:Status-Status}' glimlist 2>/dev/null) ]] || { echo "glimlist is still known to dpkg after purge"; exit 1; }
  links=$(find /etc/systemd/system -name "glimlist@*" -type l)
  [[ -z ${links} ]] || { echo "apt-get purge left the enabled instances' links: ${links}"; exit 1; }
  for kept in /etc/glimlist/1.conf /etc/systemd/system/glimlist@1.service.d/override.conf \
              /etc/systemd/system/glimlist@1.path.d/override.conf; do
    [[ -f ${kept} ]] || { echo "apt-get purge took the sysop's ${kept}"; exit 1; }
  done
SCRIPT
in_container bash -euo pipefail /root/purge.sh
echo "apt-get remove stopped every glimlist unit, an upload then started nothing; purge kept the sysop's files"
