#!/usr/bin/env bash
# Makes a minimal Debian root of the given release (bullseye, bookworm, trixie) in DIR with
# debootstrap, from the mirror this machine's apt uses, so that no other host is asked.
# Extra packages go in with --include. Usage: debian-root.sh SUITE DIR [PACKAGE,...] (as root).
# debootstrap's log is shown only when it fails.
set -euo pipefail
suite=$1
root=$2
include=${3:-}
# packages.sh is checked on its own.
# shellcheck disable=SC1091
source "$(dirname "$0")/packages.sh"
need_packages debootstrap

mirror=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
mirror=${mirror:-$(awk '$1 == "deb" {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)}
mirror=${mirror:-http://deb.debian.org/debian}
mkdir -p "${root}"
chmod 755 "${root}"  # the root's / : every user passes through it
log=$(mktemp)
start=$(date +%s)
if ! debootstrap --variant=minbase ${include:+--include="${include}"} "${suite}" "${root}" "${mirror}" >"${log}" 2>&1; then
  tail -n 20 "${log}"
  rm -f "${log}"
  echo "debootstrap of ${suite} from ${mirror} failed" >&2
  exit 1
fi
rm -f "${log}"
echo "a minimal Debian ${suite} in ${root}, in $(( $(date +%s) - start )) s"
