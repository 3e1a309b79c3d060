# Sourced, never run; its lists are read by the scripts that source it:
# shellcheck shell=bash disable=SC2034
# The Debian packages that building glimlist and running its tests need, and the function
# that installs the missing ones. Sourced by tools/try-sample.sh, tools/run-tests.sh and the
# CI steps; a suite that needs another package adds it to the list it belongs to.

# Building glimlist, glimview, the sample host and the man pages.
GLIMLIST_BUILD_PACKAGES=(cmake g++ make gzip)
# Running every suite of `cmake --workflow --preset default`, on top of the build list:
# GoogleTest, libfaketime for the runs at a given clock, groff for the man-page check,
# libansilove for glimview --png, ansilove to compare glimview's ANSI art with and libpng
# to decode the pictures, tmux for glimview on a real terminal.
GLIMLIST_TEST_PACKAGES=(libgtest-dev googletest faketime groff-base libansilove-dev ansilove libpng-dev tmux)
# The cross builds and their tests under qemu-user (presets armhf, i386, arm64, s390x), on
# top of the build list: the cross compilers, qemu-user, GoogleTest's sources, dpkg-dev.
GLIMLIST_CROSS_PACKAGES=(qemu-user g++-arm-linux-gnueabihf g++-i686-linux-gnu g++-aarch64-linux-gnu
                         g++-s390x-linux-gnu googletest dpkg-dev)
# The README's Debian package, on top of the build list: dpkg-dev and file for cpack's
# Depends, libansilove-dev for glimview --png, groff-base for the portable archive's text
# manual, man-db for reading the installed pages.
GLIMLIST_DEB_PACKAGES=(dpkg-dev file groff-base libansilove-dev man-db)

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
  local p want
  for p in "$@"; do
    # A package installed for other architectures too (a cross build's -dev) has a line each.
    want="installed ($(dpkg --print-architecture)|all)"
    [[ ${p} != *:* ]] || want="installed ${p##*:}"
    grep -qxE "${want}" <<<"$(dpkg-query -W -f='${db:Status-Status} ${Architecture}\n' "$p" 2>/dev/null)" ||
      missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  local arch new_archs=()
  for p in "${missing[@]}"; do
    arch=${p##*:}
    [[ ${p} == *:* && ${arch} != "$(dpkg --print-architecture)" ]] || continue
    dpkg --print-foreign-architectures | grep -qx "${arch}" || new_archs+=("${arch}")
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
  # debconf's note that it waits for apt-utils is no news to anyone: only errors are shown.
  local errors
  errors=$(mktemp)
  if ! DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}" \
      >/dev/null 2>"${errors}"; then
    cat "${errors}" >&2
    rm -f "${errors}"
    return 1
  fi
  grep -v '^debconf: delaying package configuration' "${errors}" >&2 || true
  rm -f "${errors}"
}
