#!/usr/bin/env bash
# Makes a minimal Debian root of the given release (bullseye, bookworm, trixie) in DIR with
# debootstrap, from the mirror this machine's apt uses, so that no other host is asked.
# Extra packages go in with --include. Usage: debian-root.sh SUITE DIR [PACKAGE,...] (as root).
# debootstrap's log is shown only when it fails. What debootstrap made is kept, a day at most,
# in GLIMLIST_ROOT_CACHE (/var/cache/glimlist-roots): CI makes a dozen roots of three releases,
# and unpacking a copy of one takes seconds where debootstrap takes a minute.
set -euo pipefail
suite=$1
root=$2
include=${3:-}
source "$(dirname "$0")/packages.sh"
need_packages debootstrap

mirror=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
mirror=${mirror:-$(awk '$1 == "deb" {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)}
mirror=${mirror:-http://deb.debian.org/debian}
mkdir -p "${root}"
chmod 755 "${root}"  # the root's / : every user passes through it
start=$(date +%s)
cache_dir=${GLIMLIST_ROOT_CACHE:-/var/cache/glimlist-roots}
cached=${cache_dir}/${suite}-$(md5sum <<<"${include}" | cut -c 1-12).tar
if [[ -n $(find "${cached}" -mmin -1440 2>/dev/null) ]] && tar -xpf "${cached}" -C "${root}"; then
  echo "a minimal Debian ${suite} in ${root}, from the copy in ${cached}, in $(( $(date +%s) - start )) s"
  exit 0
fi
log=$(mktemp)
if ! debootstrap --variant=minbase ${include:+--include="${include}"} "${suite}" "${root}" "${mirror}" >"${log}" 2>&1; then
  tail -n 20 "${log}"
  rm -f "${log}"
  echo "debootstrap of ${suite} from ${mirror} failed" >&2
  exit 1
fi
rm -f "${log}"
# The copy is written beside its name and renamed, so a root made at the same time never
# unpacks half of one; a machine without room for it just makes the next root afresh.
if mkdir -p "${cache_dir}" 2>/dev/null && tar -cpf "${cached}.$$" -C "${root}" . 2>/dev/null; then
  mv "${cached}.$$" "${cached}"
else
  rm -f "${cached}.$$"
fi
echo "a minimal Debian ${suite} in ${root}, in $(( $(date +%s) - start )) s"
