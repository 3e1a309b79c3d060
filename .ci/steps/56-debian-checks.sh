# Debian's checks on Debian 12 and 13: the source package and the .deb, made by
# dpkg-buildpackage from the commit, pass lintian with no error or warning, and autopkgtest
# (debian/tests) passes against the installed package in a fresh minimal root of each release
# (autopkgtest's chroot server, the root thrown away after).
# shellcheck shell=bash
set -euo pipefail
# shellcheck disable=SC1091  # read from the clone's top
source .ci/lib.sh
# shellcheck disable=SC1091
source tools/container.sh
# No architecture: this machine's own.
# shellcheck disable=SC2119
need_build_deps
need_packages "${GLIMLIST_DEB_PACKAGES[@]}" lintian autopkgtest debootstrap git
export CMAKE_BUILD_PARALLEL_LEVEL="${JOBS}"

work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT
version=$(sed -n '1s/^glimlist (\([^)]*\)).*/\1/p' debian/changelog)
git archive --format=tar --prefix="glimlist-${version}/" HEAD | tar -xf - -C "${work}"
# The source and the binaries in one .changes; the tests ran in step 50.
(cd "${work}/glimlist-${version}" && DEB_BUILD_OPTIONS="nocheck parallel=${JOBS}" timed dpkg-buildpackage -us -uc -Pnocheck >"${work}/build.log" 2>&1) ||
  { tail -n 40 "${work}/build.log"; exit 1; }
changes=${work}/glimlist_${version}_$(dpkg --print-architecture).changes

# Informational tags are shown, not failed on; the overrides are in debian/*lintian-overrides.
echo "--- lintian $(lintian --version | cut -d ' ' -f 2), Debian $(cat /etc/debian_version)"
timed lintian --fail-on error,warning --display-info "${changes}"

# Debian 13's lintian, in a minimal trixie root with the build's files.
root13="${work}/trixie"
timed bash tools/debian-root.sh trixie "${root13}"
cp /etc/resolv.conf "${root13}/etc/resolv.conf"
timed in_root "${root13}" apt-get -qq -y --no-install-recommends install lintian >/dev/null
mkdir "${root13}/build"
cp "${work}"/glimlist*_"${version}"* "${root13}/build/"
echo "--- lintian $(in_root "${root13}" lintian --version | cut -d ' ' -f 2), Debian $(cat "${root13}/etc/debian_version")"
timed in_root "${root13}" lintian --fail-on error,warning --display-info "/build/${changes##*/}"
rm -rf "${root13}"

# autopkgtest against the installed .deb, in a fresh root of each release, with its own /proc.
deb=${work}/glimlist_${version}_$(dpkg --print-architecture).deb
for suite in bookworm trixie; do
  root="${work}/${suite}"
  timed bash tools/debian-root.sh "${suite}" "${root}"
  cp /etc/resolv.conf "${root}/etc/resolv.conf"
  echo "--- autopkgtest in Debian $(cat "${root}/etc/debian_version")"
  # Exit status 2: a test skipped, as units does where no container boots (a chroot).
  status=0
  # shellcheck disable=SC2016  # expanded by the inner sh
  timed unshare --mount --fork sh -c 'mount --rbind /dev "$1/dev" && mount -t proc proc "$1/proc" &&
    exec autopkgtest --no-built-binaries --summary-file="$4" "$2" "$3" -- chroot "$1"' \
    sh "${root}" "${deb}" "${work}/glimlist_${version}.dsc" "${work}/summary" >"${work}/autopkgtest.log" 2>&1 || status=$?
  cat "${work}/summary" 2>/dev/null || true
  summary=$(cat "${work}/summary" 2>/dev/null || true)
  if ((status != 0 && status != 2)) || ! grep -qE '^programs +PASS' <<<"${summary}" ||
     ! grep -qE '^man-pages +PASS' <<<"${summary}" || ! grep -qE '^units +(PASS|SKIP)' <<<"${summary}"; then
    tail -n 60 "${work}/autopkgtest.log"
    echo "autopkgtest in Debian ${suite} ended with ${status}"
    exit 1
  fi
  rm -rf "${root}" "${work}/summary"
done
echo "lintian is clean on Debian 12 and 13; autopkgtest passes in both"
