# The .deb: the release's, made by tools/release.sh into release/ (where step 55 takes it) with
# the source package and the .changes beside it in build-deb/ (without its tests, which step
# 60 runs in dpkg-buildpackage in a minimal Debian 12 root),
# its fields and files looked into, installed here (its programs in /usr/bin, fortified; the
# units loaded and scored), its units at work under a real systemd (against a second user of
# the service's group who may write GEN too), removed on a host set up as
# the README says; the README's Running on a schedule and Uninstalling sections under a real
# systemd, with docs/live-host.md's nodes 2 and 3 between them; Debian's checks on Debian 12 and 13: lintian with no error or warning, autopkgtest
# (debian/tests: the programs on the sample host, the man pages) against the installed .deb in
# a fresh minimal root of each release, the one run of those checks. The other release files
# are step 55's.
# shellcheck shell=bash
set -euo pipefail
source .ci/lib.sh
source .ci/container.sh
# No architecture: this machine's own.
# shellcheck disable=SC2119
need_build_deps
need_packages "${GLIMLIST_DEB_PACKAGES[@]}" file systemd debootstrap systemd-container lintian autopkgtest git
export CMAKE_BUILD_PARALLEL_LEVEL="${JOBS}"
# The man pages' check against the sources is step 10's (CTest's man_pages).

# The source and the binaries in one .changes, built from the commit.
version=$(glimlist_version)
release_folder_of_this_commit
rm -rf build-deb
export DEB_BUILD_OPTIONS=nocheck
timed bash tools/release.sh --changes build-deb release deb
changes=build-deb/glimlist_${version}_$(dpkg --print-architecture).changes
deb=release/glimlist_${version}_$(dpkg --print-architecture).deb
# The host writer of the units' checks, from step 30's build when it is there.
timed cmake --preset bench >/dev/null
timed cmake --build --preset bench --target glimlist-benchhost
benchhost=build-bench/bench/glimlist-benchhost

depends=$(dpkg-deb --field "${deb}" Depends)
[[ ${depends} == *libc6* ]] || { echo "no shared-library dependencies in ${deb}: '${depends}'"; exit 1; }
[[ ${depends} == *libansilove1* ]] || { echo "glimview --png's libansilove is not among the dependencies of ${deb}: '${depends}'"; exit 1; }
[[ $(dpkg-deb --field "${deb}" Section) == utils ]] || { echo "${deb} is not in section utils"; exit 1; }
# Debian's own shared C++ runtime, and the C library the code needs: 2.34 at most on Debian
# 12 (__libc_start_main), whatever a static libstdc++ or libgcc would have asked for.
unpacked=build-deb/unpacked
dpkg-deb -x "${deb}" "${unpacked}"
for program in "${unpacked}"/usr/bin/glimlist "${unpacked}"/usr/bin/glimview; do
  grep -q 'NEEDED *libstdc++\.so\.6' <<<"$(objdump -p "${program}")" || { echo "${program} has no shared libstdc++"; exit 1; }
done
libc=$(sed -n 's/.*libc6 (>= \([0-9.]*\)).*/\1/p' <<<"${depends}")
asked=$(objdump -T "${unpacked}"/usr/bin/glimlist "${unpacked}"/usr/bin/glimview | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -n 1)
[[ ${libc} == "${asked}" ]] || { echo "${deb} wants libc6 ${libc}, its programs ask for GLIBC_${asked}"; exit 1; }
if [[ $(cut -d . -f 1 /etc/debian_version) == 12 ]]; then
  dpkg --compare-versions "${libc}" le 2.34 || { echo "${deb} wants libc6 (>= ${libc}), more than 2.34"; exit 1; }
fi
# The package holds what `cmake --install` installs, and no build folder's path.
for member in usr/bin/glimlist usr/bin/glimview usr/share/man/man1/glimlist.1.gz usr/share/man/man1/glimview.1.gz \
              usr/share/doc/glimlist/copyright usr/share/doc/glimlist/changelog.gz \
              usr/share/doc/glimlist/examples/glimlist.conf usr/lib/systemd/system-generators/glimlist-generator; do
  [[ -f ${unpacked}/${member} ]] || { echo "${deb} has no ${member}"; exit 1; }
done
[[ -n $(find "${unpacked}" -name 'glimlist@.service' -path '*/systemd/system/*') ]] || { echo "${deb} has no glimlist@.service"; exit 1; }

# Debian's checks, lintian and autopkgtest, each in roots of its own: they run beside the checks
# on this machine and in containers below, which mostly wait (on timers, on an upload), and are
# shown when both are done.
debian_checks() {
  # Informational tags are shown, not failed on; the package needs no lintian overrides.
  echo "--- lintian $(lintian --version | cut -d ' ' -f 2), Debian $(cat /etc/debian_version)"
  timed lintian --fail-on error,warning --display-info "${changes}"
  # Debian 13's lintian, in a minimal trixie root with the build's files.
  root13="${checks}/trixie"
  timed bash .ci/debian-root.sh trixie "${root13}"
  cp /etc/resolv.conf "${root13}/etc/resolv.conf"
  timed in_root "${root13}" apt-get -qq -y --no-install-recommends install lintian >/dev/null
  mkdir "${root13}/build"
  cp build-deb/glimlist*_"${version}"* "${root13}/build/"
  echo "--- lintian $(in_root "${root13}" lintian --version | cut -d ' ' -f 2), Debian $(cat "${root13}/etc/debian_version")"
  timed in_root "${root13}" lintian --fail-on error,warning --display-info "/build/${changes##*/}"
  rm -rf "${root13}"

  # autopkgtest against the installed .deb (this machine's Debian 12 build, on Debian 13 too), in
  # a fresh root of each release with its own /proc.
  for suite in bookworm trixie; do
    root="${checks}/${suite}"
    timed bash .ci/debian-root.sh "${suite}" "${root}"
    cp /etc/resolv.conf "${root}/etc/resolv.conf"
    echo "--- autopkgtest in Debian $(cat "${root}/etc/debian_version")"
    # Exit status 2: a test skipped, as units is where no machine of its own can boot a container.
    status=0
    timed with_root_mounts "${root}" autopkgtest --no-built-binaries --summary-file="${checks}/summary" \
      "$(realpath "${deb}")" "$(realpath "build-deb/glimlist_${version}.dsc")" -- chroot "${root}" \
      >"${checks}/autopkgtest.log" 2>&1 || status=$?
    summary=$(cat "${checks}/summary" 2>/dev/null || true)
    echo "${summary}"
    if ((status != 0 && status != 2)) || ! grep -qE '^programs +PASS' <<<"${summary}" ||
       ! grep -qE '^man-pages +PASS' <<<"${summary}" || ! grep -qE '^units +(PASS|SKIP)' <<<"${summary}"; then
      tail -n 60 "${checks}/autopkgtest.log"
      echo "autopkgtest in Debian ${suite} ended with ${status}"
      return 1
    fi
    rm -rf "${root}" "${checks}/summary"
  done
}
checks=$(mktemp -d)
debian_checks >"${checks}/log" 2>&1 &
debian=$!

# From here to its removal the host has this .deb installed: another CI run on this machine
# waits for its turn, so that neither removes the package under the other's checks. apt-get
# waits for dpkg's lock too, where dpkg alone would fail while another apt-get runs.
exec 9>/tmp/.glimlist-host-package.lock
flock 9
# Some minimal systems keep dpkg from installing man pages; these ones are the point.
glimlist_apt -o DPkg::Options::=--path-include='/usr/share/man/man1/glim*' install "$(realpath "${deb}")"
work=$(mktemp -d)
installed=1
finish() {
  ((installed == 0)) || glimlist_apt remove glimlist
  [[ -z ${debian} ]] || wait "${debian}" 2>/dev/null || true
  rm -rf "${work}" "${checks}"
}
trap finish EXIT

for program in glimlist glimview; do
  [[ $(command -v "${program}") == "/usr/bin/${program}" ]] || { echo "${program} is not installed in /usr/bin"; exit 1; }
done
out=$(glimlist) || { echo "glimlist without words ended with $?"; exit 1; }
[[ ${out} == *"* Syntax: Glimlist.Exe <Node> <Outfile> <Headerfile>"* ]] || { echo "glimlist said: ${out}"; exit 1; }

# The installed programs on the sample host and the man pages are autopkgtest's (debian/tests:
# programs, man-pages), which runs below against this .deb in Debian 12 and 13.
grep -q '_chk@' <<<"$(nm -D /usr/bin/glimlist)" || { echo "/usr/bin/glimlist calls no fortified C library function"; exit 1; }

# The systemd units: they load and name an installed program and man page, the package
# enables none, and the service's sandbox is scored (offline: no running systemd needed),
# as shipped and with the drop-in naming the owner of the host's files.
service=$(dpkg -L glimlist | grep '/systemd/system/glimlist@\.service$')
units=("${service}" "${service%.service}.path" "${service%.service}.timer")
systemd-analyze verify "${units[@]}"
for unit in glimlist@1.service glimlist@1.path glimlist@1.timer; do
  state=$(systemctl --root=/ is-enabled "${unit}" 2>&1 || true)
  [[ ${state} != enabled* ]] || { echo "the package enabled ${unit}"; exit 1; }
done
scored=$(mktemp -d)
sed '/^\[Service\]/a User=bbs\nReadWritePaths=/srv/bbs' "${units[0]}" >"${scored}/glimlist@.service"
echo "systemd-analyze security, as shipped: $(systemd-analyze security --offline=true "${units[0]}" | tail -n 1)"
echo "and with the node's drop-in: $(systemd-analyze security --offline=true "${scored}/glimlist@.service" | tail -n 1)"
# The drop-in's unit scored 0.6 before its writes were confined to the host's tree, 0.4 since:
# a sandbox looser than today's fails (the threshold is on the scale of 100).
systemd-analyze security --offline=true --threshold=4 "${scored}/glimlist@.service" >/dev/null ||
  { echo "the service's sandbox scores worse than 0.4"; exit 1; }
rm -rf "${scored}"
glimlist_apt remove glimlist
installed=0
exec 9>&-
echo "the .deb installs on this machine; glimlist is in /usr/bin, fortified, and its units load"

# And run under a real systemd, in a container of a minimal Debian: the units at work, then
# apt-get remove and purge on a host set up as the README says.
timed bash dist/systemd/check-units.sh "${deb}" "${benchhost}"
timed bash tests/deb_removal_test.sh "${deb}" "${benchhost}"
echo "the .deb's units work under systemd; its removal stops every unit"

# The README's Running on a schedule and Uninstalling sections, word for word, in a booted
# Debian 12 with this .deb, and between them docs/live-host.md's nodes 2 and 3 on node 1's
# log: none starts in 30 s without an upload, and 5 uploads are in every bulletin (a minute).
timed bash .ci/check-readme-schedule.sh "${deb}"

status=0
wait "${debian}" || status=$?
debian=
cat "${checks}/log"
((status == 0)) || exit 1
echo "lintian is clean on Debian 12 and 13; autopkgtest passes in both"

