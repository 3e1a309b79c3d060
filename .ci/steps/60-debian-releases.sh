# shellcheck shell=bash
# Debian 13 and Debian 12 as a new sysop meets them: a minimal root of each release
# (.ci/debian-root.sh), a fresh clone of this commit in it, each command run as root and as
# an ordinary user (sysop, in a copy of the clone in its home, as root's home is closed).
# - Debian 13: the README's Quick start as a user on the fresh machine (each of its two
#   commands stops, naming the apt-get line to run as root, and builds nothing); then as
#   root (tools/try-sample.sh, then every test through tools/run-tests.sh, warnings as
#   errors); then both again as the user, every test passing or skipped for want of root;
#   then the plain cmake Release build with that release's clang, warnings as errors.
# - Debian 12: the Quick start's two commands as the user on the fresh machine, as in Debian
#   13 (its Quick start as root is step 10's, on this machine).
# - Both: the README's Installing section word for word: the .deb made (its tests run in
#   Debian 12's dpkg-buildpackage; Debian 13's ran them already) and installed with apt-get,
#   the sample host made and glimlist run on it as "Running it" says, man glimlist and
#   glimview's lines, as root and as the user; then the From source install, built by root
#   in Debian 12 and by the user in Debian 13, installed by root as the README says.
# - Here: a build without libansilove says nothing of --png (--help, glimview(1)).
# Step 50 runs the README's "Running on a schedule" and "Uninstalling" word for word in a
# booted Debian 12, and autopkgtest with this machine's .deb in Debian 13.
# The roots run under systemd-nspawn without booting: it gives each run /proc, /dev with
# /dev/pts, a tmpfs /tmp and a mount namespace of its own, so that the read-only mount and
# full-disk cases mount their tmpfs inside the root and every mount is gone when it stops.
set -euo pipefail
source .ci/lib.sh
# No architecture: this machine's own.
# shellcheck disable=SC2119
need_build_deps
need_packages "${GLIMLIST_BUILD_PACKAGES[@]}" "${GLIMLIST_DEB_PACKAGES[@]}" debootstrap systemd-container git

# The README's indented command lines, each without its comment.
readme=$(sed -nE 's/^    //p' README.md | sed -E 's/ +# .*$//')
# The README's package line holds exactly the .deb's tools; apt-get build-dep brings the rest.
listed=$(sed -nE 's/^apt-get install --no-install-recommends (.*)/\1/p' <<<"${readme}" | tr ' ' '\n' | sort)
wanted=$(printf '%s\n' "${GLIMLIST_DEB_PACKAGES[@]}" | sort)
[[ ${listed} == "${wanted}" ]] || { echo "README.md installs '${listed//$'\n'/ }', not '${wanted//$'\n'/ }'"; exit 1; }

tmp=$(mktemp -d /tmp/glimlist-releases.XXXXXX)
# Debian 12's root, which works in the background, is left to end before the roots go.
bookworm=
trap '[[ -z ${bookworm} ]] || wait "${bookworm}" 2>/dev/null; rm -rf "${tmp}"' EXIT

# A script's lines that end in "# README" are the README's commands as it gives them, and
# one that ends in "# README: CMD" runs the README's CMD inside a check: the step stops when
# the README no longer has one of them. The script runs in the root, at the clone, under
# bash -euo pipefail. Its whole log is shown when it fails; else its "ok:" lines, the test
# count and the skipped tests, and its time. Usage: run_in_suite SUITE WHAT SCRIPT.
run_in_suite() {
  local suite=$1 what=$2 script=$3 start=${SECONDS} line
  local log=${tmp}/${suite}.log
  while IFS= read -r line; do
    grep -qxF -- "${line}" <<<"${readme}" || { echo "README.md no longer says: ${line}"; exit 1; }
  done < <(sed -nE 's/^ *(.*[^ ]) +# README$/\1/p; s/.* # README: (.*)$/\1/p' <<<"${script}")
  # No terminal on its standard streams, as for CI itself (and no CRs in the log).
  systemd-nspawn -q -D "${tmp}/${suite}" -M "${tmp##*/}-${suite}" --register=no --keep-unit --console=pipe \
    --setenv=DEBIAN_FRONTEND=noninteractive --chdir=/root/glimlist bash -euo pipefail -c "${script}" \
    </dev/null >"${log}" 2>&1 || { cat "${log}"; echo "${suite}, ${what}: failed"; exit 1; }
  grep -E '^ok: |tests passed, |\(Skipped\)$' "${log}" || true
  echo "--- ${suite}, ${what}: $((SECONDS - start)) s"
}

# A minimal root of the release with a fresh clone of the commit under test in /root.
make_root() {
  local suite=$1
  timed .ci/debian-root.sh "${suite}" "${tmp}/${suite}"
  git clone -q "$(pwd)" "${tmp}/${suite}/root/glimlist"
  # apt-get's question is answered yes, as the sysop at a terminal would; only errors shown.
  printf 'APT::Get::Assume-Yes "true";\nquiet "2";\n' >"${tmp}/${suite}/etc/apt/apt.conf.d/90glimlist-ci"
}

# The ordinary user on the fresh machine, in a copy of the clone (root's home is closed): the
# Quick start's two commands tell it the apt-get line to run as root, and build nothing.
# as_sysop CMD runs CMD as the user in its copy, its output in /root/as-sysop.log.
fresh_user=$(cat <<'SCRIPT'
id sysop >/dev/null 2>&1 || useradd --create-home sysop
mkdir /home/sysop/glimlist
tar -C /root/glimlist --exclude='./build*' -cf - . | tar -C /home/sysop/glimlist -xf -
chown -R sysop: /home/sysop/glimlist
as_sysop() { runuser -u sysop -- env HOME=/home/sysop bash -c "cd ~/glimlist && $1" >/root/as-sysop.log 2>&1; }
for command in tools/try-sample.sh tools/run-tests.sh; do
  if as_sysop "${command}"; then cat /root/as-sysop.log; echo "${command} as a user ran without the packages"; exit 1; fi
  grep -q "^  apt-get install --no-install-recommends .*cmake" /root/as-sysop.log ||
    { cat /root/as-sysop.log; echo "${command} as a user on a fresh machine names no apt-get line"; exit 1; }
  [[ ! -e /home/sysop/glimlist/build/CMakeCache.txt ]] || { echo "${command} configured a build without its packages"; exit 1; }
done
echo "ok: on a fresh machine, the Quick start's commands tell an ordinary user the apt-get line for root"
SCRIPT
)

# The README's Installing section, "Running it" on the sample host and glimview's lines, in
# the root.
installing=$(cat <<'SCRIPT'
apt-get update                                            # README
apt-get install --no-install-recommends debhelper dpkg-dev man-db  # README
apt-get build-dep ./                                      # README
dpkg-buildpackage -us -uc -b                              # README
apt-get install ../glimlist_1.0.0_amd64.deb               # README
[[ $(man glimlist) == *"EXIT STATUS"* && $(man glimview) == *"--png"* ]]  # README: man glimlist
[[ $(dpkg-query -W -f '${Description}' glimlist) == *"PNG picture"* ]]

[[ $(glimlist-sample-host --help) == *"usage: glimlist-sample-host"* && $(man glimlist-sample-host) == *"--upload"* ]]
glimlist-sample-host /srv/bbs                             # README
SYSTEM='C:\BBS' GLIMLIST_DRIVE_C=/srv/bbs/c glimlist 1 'C:\BBS\GEN\NEWFILES.BBS' 'C:\BBS\GEN\NEWHEAD.ANS'  # README
cd /srv/bbs/c/BBS/GEN                                     # README
[[ $(glimview NEWFILES.BBS) == *"Today Stats"* ]]  # README: glimview NEWFILES.BBS
glimview --html NEWFILES.BBS > ~/newfiles.html            # README
[[ $(<~/newfiles.html) == *"Today Stats"* ]]
glimview --png NEWFILES.BBS > ~/newfiles.png              # README
[[ $(head -c 4 ~/newfiles.png | od -An -tx1 | tr -d ' \n') == 89504e47 ]]
# The same lines as an ordinary user, who may read the sample host but not write it.
id sysop >/dev/null 2>&1 || useradd --create-home sysop
runuser -u sysop -- env HOME=/home/sysop bash -euo pipefail -c '
  cd /srv/bbs/c/BBS/GEN
  [[ $(glimview NEWFILES.BBS) == *"Today Stats"* ]]
  glimview --html NEWFILES.BBS > ~/newfiles.html
  glimview --png NEWFILES.BBS > ~/newfiles.png
  [[ $(man glimlist) == *"TROUBLESHOOTING"* ]]'
echo "ok: the README's Running it section and glimview's lines run on the sample host, as root and as a user"
cd /root/glimlist

# The From source build by root, or by the user where FROM_SOURCE_BY names one; its install
# as root either way, from the folder that holds the build.
if [[ -n ${FROM_SOURCE_BY:-} ]]; then
  mkdir -p /home/sysop/from-source
  tar -C /root/glimlist --exclude='./build*' -cf - . | tar -C /home/sysop/from-source -xf -
  chown -R sysop: /home/sysop/from-source
  runuser -u sysop -- env HOME=/home/sysop bash -euo pipefail -c \
    'cd ~/from-source && cmake --preset install && cmake --build --preset install' >/dev/null  # README: cmake --preset install && cmake --build --preset install
  cd /home/sysop/from-source
else
  cmake --preset install && cmake --build --preset install  # README
fi
cmake --install build-install --prefix /usr/local         # README
for installed in bin/glimlist bin/glimview bin/glimlist-sample-host share/man/man1/glimview.1.gz \
                 share/man/man1/glimlist-sample-host.1.gz lib/systemd/system/glimlist@.service; do
  [[ -e /usr/local/${installed} ]] || { echo "the From source install has no /usr/local/${installed}"; exit 1; }
done
# Its unit and manual name its own example settings, not the .deb's.
example=/usr/local/share/doc/glimlist/examples/glimlist.conf
[[ -f ${example} ]] || { echo "the From source install has no ${example}"; exit 1; }
grep -qF "${example}" /usr/local/lib/systemd/system/glimlist@.service || { echo "its glimlist@.service does not name ${example}"; exit 1; }
[[ $(zcat /usr/local/share/man/man1/glimlist.1.gz) == *"${example}"* ]] || { echo "its glimlist(1) does not name ${example}"; exit 1; }
echo "ok: the README's .deb installs and works, and so does its From source install"
SCRIPT
)

# Debian 12's Installing section runs at the same time as Debian 13's checks, in a root and a
# container of its own, so that one compiles while the other waits on apt-get; its lines are
# shown when both are done.
make_root trixie
make_root bookworm
(run_in_suite bookworm "the Installing section" "${fresh_user}"$'\n'"${installing}") >"${tmp}/bookworm.out" 2>&1 &
bookworm=$!

# Debian 13: the Quick start, every test, then clang's plain Release build of the whole tree.
run_in_suite trixie "the Quick start and clang" "${fresh_user}"$'\n'"$(cat <<'SCRIPT'
tools/try-sample.sh                                       # README
tools/run-tests.sh                                        # README
# Both again as the user, now that root has installed the packages.
as_sysop tools/try-sample.sh || { cat /root/as-sysop.log; exit 1; }  # README: tools/try-sample.sh
grep -q "bulletin...Done" /root/as-sysop.log
as_sysop tools/run-tests.sh || { cat /root/as-sysop.log; echo "tools/run-tests.sh as a user failed"; exit 1; }  # README: tools/run-tests.sh
grep -E 'tests passed, ' /root/as-sysop.log | sed 's/^/as a user: /'
echo "ok: the Quick start's two commands run as an ordinary user too"
apt-get install -y -qq --no-install-recommends clang >/dev/null
echo "ok: $(clang++ --version | sed -n 1p)"
CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Release -DGLIMLIST_WERROR=ON >/dev/null
cmake --build build-clang -j "$(nproc)" >/dev/null
echo "ok: the Quick start and every test pass; clang builds the tree with no warning"
SCRIPT
)"
# The tests ran in this root already (tools/run-tests.sh, with the same packages as
# debian/control's); the Debian 12 root runs them in dpkg-buildpackage.
run_in_suite trixie "the Installing section" "export DEB_BUILD_OPTIONS=nocheck FROM_SOURCE_BY=sysop"$'\n'"${installing}"
rm -rf "${tmp}/trixie"

status=0
wait "${bookworm}" || status=$?
cat "${tmp}/bookworm.out"
((status == 0)) || exit 1
rm -rf "${tmp}/bookworm"

# A build without libansilove (never the .deb's, which needs it): glimview --help and
# glimview(1) say nothing of --png.
cmake --preset nopng >/dev/null
cmake --build --preset nopng -j "${JOBS}" >/dev/null
# The pages are written at install time, with the paths of that install.
cmake --install build-nopng --prefix "${tmp}/nopng" >/dev/null
page=$(gzip -dc "${tmp}/nopng/share/man/man1/glimview.1.gz")
warnings=$(MANWIDTH=80 man --warnings -l - <<<"${page}" 2>&1 >/dev/null)
[[ -z ${warnings} ]] || { echo "glimview(1) without --png warns: ${warnings}"; exit 1; }
for said in "$(build-nopng/glimview/glimview --help)" "$(MANWIDTH=80 man -l - <<<"${page}")"; do
  if grep -qi png <<<"${said}"; then echo "a build without libansilove offers --png: ${said}"; exit 1; fi
done
echo "without libansilove: --help and glimview(1) leave --png out"
