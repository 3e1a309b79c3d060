#!/bin/sh
# Sets the Installed-Size of a .deb from its own members, as dpkg-gencontrol counts it: each
# file's size in KiB rounded up, 1 for each folder. cpack counts each folder's size on the
# disk it staged them on, which differs from one file system to another. The control
# member is made again with the same names, order, owner and modes, with the given time
# (the epoch in seconds), and the ar archive with it.
#   deb-installed-size.sh DEB EPOCH
set -eu
deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
epoch=$2
work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT
cd "${work}"
ar x "${deb}" debian-binary control.tar.gz data.tar.gz
kib=$(tar -tvzf data.tar.gz | awk '{ if (substr($1, 1, 1) == "d") k += 1; else k += int(($3 + 1023) / 1024) } END { print k }')
members=$(tar -tzf control.tar.gz)
mkdir control
tar -xzf control.tar.gz -C control
sed -i "s/^Installed-Size: .*/Installed-Size: ${kib}/" control/control
# shellcheck disable=SC2086 # the member names hold no blank
tar --create --format=gnu --owner=root:0 --group=root:0 --mtime=@"${epoch}" -C control ${members} |
  gzip -9n >control.tar.gz
member() {
  size=$(stat -c %s "$1")
  printf '%-16s%-12s%-6s%-6s%-8s%-10s`\n' "$1" "${epoch}" 0 0 100644 "${size}"
  cat "$1"
  [ $((size % 2)) -eq 0 ] || printf '\n'
}
{
  printf '!<arch>\n'
  member debian-binary
  member control.tar.gz
  member data.tar.gz
} >"${deb}.new"
mv "${deb}.new" "${deb}"
echo "${deb##*/}: Installed-Size ${kib}"
