#!/usr/bin/env bash
# Makes a minimal Debian root of the given release (bullseye, bookworm, trixie) in DIR with
# debootstrap, from the mirror this machine's apt uses, so that no other host is asked.
# Extra packages go in with --include. Usage: debian-root.sh SUITE DIR [PACKAGE,...] (as root).
# debootstrap's log is shown only when it fails. What debootstrap made is kept, a day at most,
# in GLIMLIST_ROOT_CACHE (/var/cache/glimlist-roots: cached_root of .ci/container.sh).
set -euo pipefail
suite=$1
root=$2
include=${3:-}
source "$(dirname "$0")/packages.sh"
source "$(dirname "$0")/container.sh"
need_packages debootstrap

mirror=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
mirror=${mirror:-$(awk '$1 == "deb" {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)}
mirror=${mirror:-http://deb.debian.org/debian}
# debootstrap, its log shown only when it fails.
bootstrap() {
  local log status=0
  log=$(mktemp)
  debootstrap --variant=minbase ${include:+--include="${include}"} "${suite}" "${root}" "${mirror}" >"${log}" 2>&1 ||
    { status=$?; tail -n 20 "${log}"; echo "debootstrap of ${suite} from ${mirror} failed" >&2; }
  rm -f "${log}"
  return "${status}"
}
start=$(date +%s)
cached_root "${root}" "${suite}-$(md5sum <<<"${include}" | cut -c 1-12)" bootstrap
chmod 755 "${root}"  # the root's / : every user passes through it
echo "a minimal Debian ${suite} in ${root}${ROOT_FROM_COPY:+, from the copy in ${ROOT_FROM_COPY}}, in $(( $(date +%s) - start )) s"
