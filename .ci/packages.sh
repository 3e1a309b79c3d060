# The Debian packages that building glimlist and running its tests need, and the functions
# that install the missing ones. Sourced by tools/try-sample.sh, tools/run-tests.sh and the
# CI steps. A package that the build or a test needs goes in debian's Build-Depends (a test's
# marked <!nocheck>); tools for one step alone are named by that step.
# shellcheck shell=bash disable=SC2034  # sourced by bash; its arrays are for the callers

# The one list is debian/control's Build-Depends; these arrays are read from it.
# Prints the Build-Depends of debian/control one package a line, those marked <!nocheck> (the
# tests') with " test" after the name.
glimlist_build_depends() {
  awk '/^Build-Depends:/ { on = 1; sub(/^Build-Depends:/, "") } on && /^[^ \t]/ && !/^Build-Depends/ { on = 0 }
       on { text = text " " $0 }
       END { n = split(text, entries, ","); for (i = 1; i <= n; i++) {
               if (split(entries[i], words, " ") == 0) continue
               print words[1] (entries[i] ~ /<!nocheck>/ ? " test" : "") } }' \
    "$(dirname "${BASH_SOURCE[0]}")/../debian/control"
}
# Building glimlist, glimview, the sample host and the man pages with cmake: the compiler and
# make, and every build dependency of the .deb but debhelper.
mapfile -t GLIMLIST_BUILD_PACKAGES < <(glimlist_build_depends | awk 'NF == 1 && $1 != "debhelper-compat"')
GLIMLIST_BUILD_PACKAGES+=(g++ make)
# Running every suite of `cmake --workflow --preset default`, on top of the build list: the
# tests' build dependencies (GoogleTest, libfaketime, ansilove, libpng, tmux).
mapfile -t GLIMLIST_TEST_PACKAGES < <(glimlist_build_depends | awk '$2 == "test" { print $1 }')
# The Linux targets: the lines of cmake/targets.tsv without its comments, one a line, their
# columns tab-separated (Debian architecture, archive name, GNU triplet, qemu-user program or
# "-" for this machine's own, what file(1) says of its programs).
glimlist_targets() {
  grep -v '^#' "$(dirname "${BASH_SOURCE[0]}")/../cmake/targets.tsv"
}
# Prints one column of the target of the Debian architecture: name (the archive's), triplet,
# qemu or kind (file(1)'s words); nothing for an architecture that is no target.
glimlist_target() {
  glimlist_targets | awk -F '\t' -v arch="$1" -v column="$2" '
    BEGIN { split("arch name triplet qemu kind", names, " "); for (i in names) at[names[i]] = i }
    $1 == arch { print $(at[column]) }'
}
# The cross builds and their tests under qemu-user (presets armhf, i386, arm64, s390x), on
# top of the build list: a cross compiler for each target of cmake/targets.tsv, qemu-user,
# GoogleTest's sources, dpkg-dev.
mapfile -t GLIMLIST_CROSS_PACKAGES < <(glimlist_targets | awk -F '\t' '$4 != "-" { print "g++-" $3 }')
GLIMLIST_CROSS_PACKAGES+=(qemu-user googletest dpkg-dev)
# Making the .deb with dpkg-buildpackage and trying it, on top of the build list: debhelper,
# dpkg-dev, and man-db for reading the installed pages.
GLIMLIST_DEB_PACKAGES=(debhelper dpkg-dev man-db)

# Prints the Debian architectures of cmake/targets.tsv that are cross-built, one a line.
glimlist_cross_architectures() {
  glimlist_targets | awk -F '\t' '$4 != "-" { print $1 }'
}

# Prints the version of the tree's packages and release files: debian/changelog's last entry
# (tools/release.sh holds CMakeLists.txt's version to it).
glimlist_version() {
  sed -n '1s/^glimlist (\([^)]*\)).*/\1/p' "$(dirname "${BASH_SOURCE[0]}")/../debian/changelog"
}

# True when dpkg has the Debian package installed. A package of several architectures
# (libansilove-dev beside a cross build's) is asked for by this machine's; one of architecture
# "all" answers only to its plain name.
package_installed() {
  [[ $(dpkg-query -W -f='${db:Status-Status}' "$1:$(dpkg --print-architecture)" 2>/dev/null ||
       dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null) == installed ]]
}

# Installs the given Debian packages that are not installed yet. As root that is apt-get;
# anyone else is shown the one apt-get line to run as root, and the function fails. Off
# Debian (no dpkg) it says what to install and leaves it to the caller's system. A package
# of another architecture (wine32:i386) has that architecture added to dpkg's first.
need_packages() {
  if ! command -v dpkg >/dev/null; then
    echo "not a Debian system: make sure these are installed: $*" >&2
    return 0
  fi
  local missing=()
  local p
  for p in "$@"; do
    package_installed "$p" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  local arch new_archs=()
  for p in "${missing[@]}"; do
    arch=${p##*:}
    [[ ${p} == *:* && ${arch} != "$(dpkg --print-architecture)" ]] || continue
    grep -qx "${arch}" <<<"$(dpkg --print-foreign-architectures)" || new_archs+=("${arch}")
  done
  if ((EUID != 0)); then
    echo "Missing Debian packages. Install them as root, then run this again:" >&2
    for arch in "${new_archs[@]}"; do
      echo "  dpkg --add-architecture ${arch}" >&2
    done
    ((${#new_archs[@]} == 0)) || echo "  apt-get update" >&2
    echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
    return 1
  fi
  echo "installing: ${missing[*]}"
  for arch in "${new_archs[@]}"; do
    dpkg --add-architecture "${arch}"
    rm -f /tmp/.glimlist-apt-updated  # the lists of the new architecture are fetched next
  done
  if [[ ! -f /tmp/.glimlist-apt-updated ]]; then
    apt-get -o DPkg::Lock::Timeout=900 update -qq && touch /tmp/.glimlist-apt-updated
  fi
  glimlist_apt install "${missing[@]}"
}

# Prints what dpkg-buildpackage lacks here to make the .deb of this tree, and fails when it
# lacks anything: this machine's (with its tests), or with an architecture (arm64) a cross
# .deb's without its tests (-Pnocheck) and the cross compiler. dpkg-checkbuilddeps answers in
# a tenth of a second, where apt-get build-dep reads every package list for five to ten.
unmet_build_deps() {
  local arch=${1:-} unmet status=0
  command -v dpkg-checkbuilddeps >/dev/null || { echo "dpkg-dev"; return 1; }
  unmet=$(dpkg-checkbuilddeps ${arch:+-a "${arch}" -P nocheck} "$(dirname "${BASH_SOURCE[0]}")/../debian/control" 2>&1) ||
    { echo "${unmet##*dependencies: }"; status=1; }
  if [[ -n ${arch} ]] && ! package_installed "crossbuild-essential-${arch}"; then
    echo "crossbuild-essential-${arch}"
    status=1
  fi
  return "${status}"
}

# Installs what dpkg-buildpackage needs to make the .deb of this tree, as apt-get build-dep
# works it out from debian/control: for this machine, or with an architecture (arm64) for a
# cross build without tests (-Pnocheck), that architecture's libraries beside this machine's
# and its cross compiler. Nothing missing: does nothing, as anyone. Missing and not root: shows
# the lines to run as root, and fails.
need_build_deps() {
  local arch=${1:-} top new=
  top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  [[ -z ${arch} ]] || grep -qx "${arch}" <<<"$(dpkg --print-foreign-architectures)" || new=yes
  if [[ -z ${new} ]] && unmet_build_deps ${arch:+"${arch}"} >/dev/null; then
    return 0
  fi
  if ((EUID != 0)); then
    echo "To build the .deb, run as root:" >&2
    [[ -z ${new} ]] || printf '  dpkg --add-architecture %s\n  apt-get update\n' "${arch}" >&2
    if [[ -n ${arch} ]]; then
      echo "  apt-get build-dep -a${arch} -Pnocheck ${top}" >&2
      echo "  apt-get install --no-install-recommends crossbuild-essential-${arch}" >&2
    else
      echo "  apt-get build-dep ${top}" >&2
    fi
    return 1
  fi
  # Each step is checked here: a caller's `if need_build_deps` turns set -e off in here.
  need_packages "${GLIMLIST_DEB_PACKAGES[@]}" || return 1
  if [[ -n ${new} ]]; then
    dpkg --add-architecture "${arch}" && apt-get update -qq || return 1
  fi
  if [[ -n ${arch} ]]; then
    glimlist_apt build-dep "-a${arch}" -Pnocheck "${top}" && glimlist_apt install crossbuild-essential-"${arch}"
  else
    glimlist_apt build-dep "${top}"
  fi
}

# apt-get with the given words, quiet, waiting for another apt-get to finish, asking nothing.
glimlist_apt() {
  local errors status=0
  errors=$(mktemp)
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 -y -qq --no-install-recommends "$@" \
    >/dev/null 2>"${errors}" || status=$?
  # debconf's note that it waits for apt-utils is no news to anyone: every other line shows.
  grep -v '^debconf: delaying package configuration' "${errors}" >&2 || true
  rm -f "${errors}"
  return "${status}"
}
