#!/bin/bash
# Usage: tools/cross-gconv.sh <Debian architecture> <folder>
# Unpacks the iconv modules (gconv) of Debian's libc6 for another architecture into the
# folder, for cross-built programs run under qemu-user: glimview converts code page 437 with
# iconv, and the cross toolchain's sysroot has no such modules. The package comes from the
# machine's apt sources through lists of its own; the machine's apt state is left alone.
set -euo pipefail
arch=$1 dest=$2
[[ -f ${dest}/gconv-modules ]] && exit 0
work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT
mkdir -p "${work}/lists/partial" "${work}/cache/archives/partial"
apt=(apt-get -qq -o "APT::Architectures=${arch}" -o "APT::Architecture=${arch}"
     -o "Dir::State::Lists=${work}/lists" -o "Dir::Cache=${work}/cache"
     -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
"${apt[@]}" update
(cd "${work}" && "${apt[@]}" download "libc6:${arch}")
dpkg-deb -x "${work}"/libc6_*.deb "${work}/root"
mkdir -p "${dest}"
cp -a "${work}"/root/usr/lib/*/gconv/. "${dest}/"
