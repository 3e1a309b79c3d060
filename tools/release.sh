#!/usr/bin/env bash
# Builds this commit's release files into one folder and lists every file there in
# SHA256SUMS: the source glimlist-<version>.tar.gz (git archive), the .deb of this machine and
# of each cross target of cmake/targets.tsv (dpkg-buildpackage), the portable .tar.gz of each,
# and the two Windows .zip files: 13 files.
#
#   tools/release.sh [--changes DIR] OUTDIR [PART...]
#
# A PART is "source", "deb" (this machine's .deb), "deb-<arch>" (a cross .deb, arm64), or a
# preset's name: package, package-<arch>, windows-package, windows-x86-package. By default,
# all of them. The PART "sums" builds nothing: OUTDIR's SHA256SUMS is written afresh, as at
# the end of every run. With --changes, the native .deb is built with its source package, and
# the .changes and the files it lists (the .deb, .dsc, .buildinfo and source tarball) go to
# DIR too, for lintian and autopkgtest.
#
# It first checks that this machine has what every part asks for and names whatever is
# missing (with the apt-get line), before it builds anything. A cross .deb whose build
# dependencies cannot be installed beside this machine's (s390x on Debian 12: its libc6 comes
# from the security archive, which builds no s390x, and multiarch wants one version of both)
# is built, as root, in a fresh minimal root of this machine's Debian release
# (.ci/debian-root.sh), where both are the release's own.
#
# Each file is built from the commit (git archive) in a temporary folder, never in this
# tree's build folders: a .deb in a copy of its own, a workflow preset's file by building only
# what goes into it. A file that OUTDIR holds from this commit already (OUTDIR/.commit names
# it) is not built again; OUTDIR with another commit's files is refused. The files are the
# same bytes whenever and wherever the commit is built, on the same Debian release with the
# same toolchains: times are the commit's (SOURCE_DATE_EPOCH, which the compilers, dpkg and
# the archives read), in UTC, new files get the modes of umask 022, and the build rules map
# the source and build folders out of the binaries.
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: tools/release.sh [--changes DIR] OUTDIR [PART...]"
changes=
if [[ ${1:-} == --changes ]]; then
  (($# >= 2)) || { echo "${usage}" >&2; exit 2; }
  changes=$2
  shift 2
fi
(($# >= 1)) || { echo "${usage}" >&2; exit 2; }
out=$1
shift
source .ci/packages.sh
mapfile -t cross < <(glimlist_cross_architectures)
parts=("$@")
if ((${#parts[@]} == 0)); then
  parts=(source deb "${cross[@]/#/deb-}" package "${cross[@]/#/package-}" windows-package windows-x86-package)
fi

version=$(sed -n 's/^project(glimlist VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
changelog=$(glimlist_version)
[[ -n ${version} && ${version} == "${changelog}" ]] ||
  { echo "CMakeLists.txt's version '${version}' is not debian/changelog's last, '${changelog}'" >&2; exit 1; }
native=$(dpkg --print-architecture)
commit=$(git rev-parse HEAD)

# The file a part makes, by its name in OUTDIR.
file_of() {
  local arch
  case $1 in
    source) echo "glimlist-${version}.tar.gz" ;;
    deb) echo "glimlist_${version}_${native}.deb" ;;
    deb-*) echo "glimlist_${version}_${1#deb-}.deb" ;;
    package | package-*)
      arch=${1#package}
      arch=${arch#-}
      echo "glimlist-${version}-linux-$(glimlist_target "${arch:-${native}}" name).tar.gz"
      ;;
    windows-package) echo "glimlist-${version}-windows-x86_64.zip" ;;
    windows-x86-package) echo "glimlist-${version}-windows-x86.zip" ;;
  esac
}

# ---- What the parts need, all checked before anything is built --------------------------
missing=()    # Debian packages, of every part
lacking=()    # each part that misses something: "PART: what it misses"
in_a_root=()  # cross .debs built in a root of this machine's release
part_missing=() part_problems=()
# Notes the Debian packages of the given ones that are not installed, for the part at hand.
need() {
  local p
  for p in "$@"; do
    package_installed "${p}" || part_missing+=("${p}")
  done
}
no_such_part() { echo "no such part: $1${2:+ (cmake/targets.tsv has no $2)}" >&2; exit 2; }
for part in "${parts[@]}"; do
  part_missing=() part_problems=()
  [[ ${part} == sums ]] || need git tar  # each is made from the commit's files
  case ${part} in
    source) need gzip ;;
    sums) ;;
    deb)
      need "${GLIMLIST_DEB_PACKAGES[@]}"
      unmet=$(unmet_build_deps) || part_problems+=("its build dependencies, ${unmet//$'\n'/, } (apt-get build-dep ${PWD})")
      ;;
    deb-*)
      arch=${part#deb-}
      [[ -n $(glimlist_target "${arch}" triplet) ]] || no_such_part "${part}" "${arch}"
      need "${GLIMLIST_DEB_PACKAGES[@]}"
      # Not met, and installable here when apt-get, asked to pretend, finds a way; else built
      # in a root.
      if unmet_build_deps "${arch}" >/dev/null; then
        :
      elif grep -qx "${arch}" <<<"$(dpkg --print-foreign-architectures)" &&
         apt-get -s -qq build-dep "-a${arch}" -Pnocheck "${PWD}" >/dev/null 2>&1; then
        part_problems+=("its build dependencies (apt-get build-dep -a${arch} -Pnocheck ${PWD};
      apt-get install crossbuild-essential-${arch})")
      elif ((EUID == 0)); then
        in_a_root+=("${arch}")
        need debootstrap util-linux
      else
        part_problems+=("its build dependencies, which do not install beside this machine's: run as root,
      which builds it in a Debian root (needs debootstrap)")
      fi
      ;;
    package | package-*)
      need "${GLIMLIST_BUILD_PACKAGES[@]}"
      if [[ ${part} == package-* ]]; then
        triplet=$(glimlist_target "${part#package-}" triplet)
        [[ -n ${triplet} ]] || no_such_part "${part}" "${part#package-}"
        need "g++-${triplet}"
      fi
      ;;
    windows-package) need cmake make groff-base zip mingw-w64 g++-mingw-w64-x86-64-posix ;;
    windows-x86-package) need cmake make groff-base zip mingw-w64 g++-mingw-w64-i686-posix ;;
    *) no_such_part "${part}" ;;
  esac
  ((${#part_missing[@]} || ${#part_problems[@]})) || continue
  what=("${part_missing[@]}" "${part_problems[@]}")
  lacking+=("${part}: $(printf '%s, ' "${what[@]}" | sed 's/, $//')")
  for p in "${part_missing[@]}"; do
    [[ " ${missing[*]} " == *" ${p} "* ]] || missing+=("${p}")
  done
done
if ((${#lacking[@]})); then
  echo "tools/release.sh cannot make ${#lacking[@]} of its ${#parts[@]} parts on this machine; each needs:" >&2
  printf '  %s\n' "${lacking[@]}" >&2
  ((${#missing[@]} == 0)) || echo "  (apt-get install --no-install-recommends ${missing[*]})" >&2
  exit 1
fi

# ---- The build --------------------------------------------------------------------------
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-${JOBS:-$(nproc)}}"
# No -dbgsym package: the release holds none, and the .deb is the same bytes without it.
export DEB_BUILD_OPTIONS="parallel=${CMAKE_BUILD_PARALLEL_LEVEL} noautodbgsym ${DEB_BUILD_OPTIONS:-}"
umask 022
mkdir -p "${out}"
out=$(cd "${out}" && pwd)
made_from=$(cat "${out}/.commit" 2>/dev/null || true)
if [[ ${made_from} != "${commit}" && -n $(find "${out}" -maxdepth 1 -type f ! -name .commit -print -quit) ]]; then
  echo "${out} holds release files of ${made_from:-another commit}, not of ${commit}: give another folder" >&2
  exit 1
fi
echo "${commit}" >"${out}/.commit"
if [[ -n ${changes} ]]; then
  mkdir -p "${changes}"
  changes=$(cd "${changes}" && pwd)
fi

work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT
log="${work}/log"
# Unpacks the commit into the folder given, as glimlist-<version>/.
unpack() {
  mkdir -p "$1"
  git archive --format=tar --prefix="glimlist-${version}/" HEAD | tar -xf - -C "$1"
}
src="${work}/src/glimlist-${version}"
unpack "${work}/src"
made=()
keep() {
  cp "$1" "${out}/"
  made+=("${1##*/}")
  echo "${1##*/}"
}
# Runs the command with its output in the log, shown only when it fails. What it is at shows
# as it goes, a line each, after the part's name: debhelper's steps that configure, build,
# test, install and pack, each tenth of a build's progress, each twentieth package apt-get
# sets up in a build root.
quietly() {
  local status=0
  "$@" 2>&1 | tee "${log}" | show_progress || status=$?
  ((status == 0)) || { tail -n 40 "${log}"; echo "failed: $*" >&2; exit 1; }
}
# The progress lines of a build's output (it reads all of it, as a pipeline's reader must).
show_progress() {
  # shellcheck disable=SC2016  # awk's own $ fields
  awk -v part="${part}" '
    function say(what) { print "  " part ": " what; fflush() }
    /^   (dh_auto_[a-z]+|dh_builddeb)( |$)/ { say($1); next }
    /^   debian\/rules override_dh_auto_[a-z]+$/ { say(substr($2, 10)); next }
    match($0, /^\[ *[0-9]+%\]/) {
      percent = substr($0, 2, RLENGTH - 3) + 0
      if (percent >= shown + 10 || (percent == 100 && shown < 100)) { shown = percent - percent % 10; say("built " percent "%") }
      next
    }
    /^Setting up / { if (++set_up % 20 == 0) say("apt-get: " set_up " packages set up"); next }
    /^CPack: Create package using/ { say("cpack: " substr($0, 8)); next }'
}
# A root of this machine's Debian release with the build dependencies of the architecture's
# .deb, for a cross .deb that cannot be built here. It is kept, a day at most and for this
# debian/control, beside .ci/debian-root.sh's copies (cached_root): installing them takes
# half a minute, unpacking a copy seconds.
root_for_deb() {
  local arch=$1 codename
  root="${work}/root-${arch}"
  # shellcheck source=.ci/container.sh
  source .ci/container.sh
  codename=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release)
  cached_root "${root}" "${codename}-build-deps-${arch}-$(md5sum <debian/control | cut -c 1-12)" make_root_for_deb "${arch}" "${codename}"
  [[ -z ${ROOT_FROM_COPY} ]] || echo "  ${part}: the root of Debian ${codename} with the build dependencies, from ${ROOT_FROM_COPY}"
}
# Makes root_for_deb's root: debootstrap, then the build dependencies installed in it.
make_root_for_deb() {
  local arch=$1 codename=$2
  echo "  ${part}: making a root of Debian ${codename}"
  quietly bash .ci/debian-root.sh "${codename}" "${root}"
  cp /etc/resolv.conf "${root}/etc/resolv.conf"
  unpack "${root}/build"
  echo "  ${part}: installing the build dependencies for ${arch} in it"
  # Not -qq: apt-get's "Setting up" lines are the progress shown.
  # shellcheck disable=SC2016  # expanded in the root
  quietly in_root "${root}" sh -c 'cd "/build/glimlist-$2" && dpkg --add-architecture "$1" && apt-get -qq update &&
    apt-get -q -y --no-install-recommends build-dep "-a$1" -Pnocheck ./ &&
    apt-get -q -y --no-install-recommends install "crossbuild-essential-$1" && apt-get clean' sh "${arch}" "${version}"
  rm -rf "${root}/build"
}

for part in "${parts[@]}"; do
  started=${SECONDS}
  file=$(file_of "${part}")
  if [[ -n ${file} && -f ${out}/${file} ]] && [[ ${part} != deb || -z ${changes} || -f ${changes}/glimlist_${version}_${native}.changes ]]; then
    echo "${file}: made from this commit already"
    continue
  fi
  case ${part} in
    source)
      git archive --format=tar --prefix="glimlist-${version}/" HEAD | gzip -9n >"${work}/${file}"
      keep "${work}/${file}"
      ;;
    deb)
      rm -rf "${work}/deb"
      unpack "${work}/deb"
      options=(-us -uc -b)
      [[ -z ${changes} ]] || options=(-us -uc)
      (cd "${work}/deb/glimlist-${version}" && quietly dpkg-buildpackage "${options[@]}")
      keep "${work}/deb/${file}"
      if [[ -n ${changes} ]]; then
        cp "${work}/deb/glimlist_${version}"{.dsc,.tar.xz,"_${native}".changes,"_${native}".buildinfo,"_${native}".deb} "${changes}/"
      fi
      ;;
    deb-*)
      arch=${part#deb-}
      if [[ " ${in_a_root[*]} " == *" ${arch} "* ]]; then
        root_for_deb "${arch}"
        rm -rf "${root}/build"
        unpack "${root}/build"
        echo "the build dependencies for ${arch} do not install beside this machine's: built in a root of Debian $(cat "${root}/etc/debian_version")"
        # shellcheck disable=SC2016  # expanded in the root
        quietly in_root "${root}" env SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH}" TZ=UTC DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS} nocheck" \
          sh -c 'umask 022 && cd "/build/glimlist-$2" && dpkg-buildpackage -us -uc -b "-a$1" -Pnocheck' sh "${arch}" "${version}"
        keep "${root}/build/${file}"
      else
        rm -rf "${work}/deb"
        unpack "${work}/deb"
        (cd "${work}/deb/glimlist-${version}" &&
           DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS} nocheck" quietly dpkg-buildpackage -us -uc -b "-a${arch}" -Pnocheck)
        keep "${work}/deb/${file}"
      fi
      ;;
    package | package-*)
      # The archive alone, with what goes into it: not the rest of the preset's build.
      (cd "${src}" && quietly cmake --preset "${part}" && quietly cmake --build "build-pkg${part#package}" --target portable)
      keep "${src}/build-pkg${part#package}/${file}"
      ;;
    windows-package | windows-x86-package)
      (cd "${src}" && quietly cmake --workflow --preset "${part}")
      keep "${src}/build-${part%-package}-pkg/${file}"
      ;;
    sums) ;;
  esac
  echo "--- ${part}: $((SECONDS - started)) s"
done
# Every release file of OUTDIR, those of earlier runs for this commit too.
(cd "${out}" && find . -maxdepth 1 -type f ! -name SHA256SUMS ! -name '.*' -printf '%f\n' | LC_ALL=C sort | xargs -r sha256sum --) >"${work}/SHA256SUMS"
mv "${work}/SHA256SUMS" "${out}/SHA256SUMS"
echo "made: ${made[*]}"
echo "--- ${out}/SHA256SUMS (SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH})"
cat "${out}/SHA256SUMS"
