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
  local arch name
  case $1 in
    source) echo "glimlist-${version}.tar.gz" ;;
    deb) echo "glimlist_${version}_${native}.deb" ;;
    deb-*) echo "glimlist_${version}_${1#deb-}.deb" ;;
    package | package-*)
      arch=${1#package}
      arch=${arch#-}
      name=$(awk -F '\t' -v arch="${arch:-${native}}" '$1 == arch { print $2 }' cmake/targets.tsv)
      echo "glimlist-${version}-linux-${name}.tar.gz"
      ;;
    windows-package) echo "glimlist-${version}-windows-x86_64.zip" ;;
    windows-x86-package) echo "glimlist-${version}-windows-x86.zip" ;;
  esac
}

# ---- What the parts need, all checked before anything is built --------------------------
missing=()    # Debian packages
problems=()   # anything else, said in words
in_a_root=()  # cross .debs built in a root of this machine's release
need() {
  local p
  for p in "$@"; do
    package_installed "${p}" || [[ " ${missing[*]} " == *" ${p} "* ]] || missing+=("${p}")
  done
}
triplet_of() { awk -F '\t' -v arch="$1" '$1 == arch { print $3 }' cmake/targets.tsv; }
need git tar gzip
for part in "${parts[@]}"; do
  case ${part} in
    source | sums) ;;
    deb)
      need "${GLIMLIST_DEB_PACKAGES[@]}"
      unmet=$(dpkg-checkbuilddeps debian/control 2>&1) ||
        problems+=("the .deb's build dependencies: ${unmet##*dependencies: } (apt-get build-dep ${PWD})")
      ;;
    deb-*)
      arch=${part#deb-}
      [[ -n $(triplet_of "${arch}") ]] || { echo "no such part: ${part} (cmake/targets.tsv has no ${arch})" >&2; exit 2; }
      need "${GLIMLIST_DEB_PACKAGES[@]}"
      if dpkg-checkbuilddeps -a "${arch}" -P nocheck debian/control >/dev/null 2>&1 &&
         package_installed "crossbuild-essential-${arch}"; then
        continue
      fi
      # Installable here when apt-get, asked to pretend, finds a way; else built in a root.
      if grep -qx "${arch}" <<<"$(dpkg --print-foreign-architectures)" &&
         apt-get -s -qq build-dep "-a${arch}" -Pnocheck "${PWD}" >/dev/null 2>&1; then
        problems+=("the build dependencies of the ${arch} .deb (apt-get build-dep -a${arch} -Pnocheck ${PWD};
    apt-get install crossbuild-essential-${arch})")
      elif ((EUID == 0)); then
        in_a_root+=("${arch}")
        need debootstrap util-linux
      else
        problems+=("the build dependencies of the ${arch} .deb do not install beside this machine's: run as root,
    which builds it in a Debian root (needs debootstrap)")
      fi
      ;;
    package | package-*)
      need "${GLIMLIST_BUILD_PACKAGES[@]}"
      if [[ ${part} == package-* ]]; then
        triplet=$(triplet_of "${part#package-}")
        [[ -n ${triplet} ]] || { echo "no such part: ${part} (cmake/targets.tsv has no ${part#package-})" >&2; exit 2; }
        need "g++-${triplet}"
      fi
      ;;
    windows-package) need cmake make groff-base zip mingw-w64 g++-mingw-w64-x86-64-posix ;;
    windows-x86-package) need cmake make groff-base zip mingw-w64 g++-mingw-w64-i686-posix ;;
    *)
      echo "no such part: ${part}" >&2
      exit 2
      ;;
  esac
done
if ((${#missing[@]} || ${#problems[@]})); then
  echo "tools/release.sh cannot make ${parts[*]} on this machine; it needs:" >&2
  ((${#missing[@]} == 0)) || echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
  for problem in "${problems[@]}"; do echo "  ${problem}" >&2; done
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
# Runs the command with its output in the log, shown only when it fails.
quietly() {
  "$@" >"${log}" 2>&1 || { tail -n 40 "${log}"; echo "failed: $*" >&2; exit 1; }
}
# A root of this machine's Debian release with the build dependencies of the architecture's
# .deb, for a cross .deb that cannot be built here. It is kept, a day at most and for this
# debian/control, beside .ci/debian-root.sh's copies (GLIMLIST_ROOT_CACHE): installing them
# takes half a minute, unpacking a copy seconds.
root_for_deb() {
  local arch=$1 codename cached
  root="${work}/root-${arch}"
  # shellcheck source=.ci/container.sh
  source .ci/container.sh
  codename=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release)
  cached=${GLIMLIST_ROOT_CACHE:-/var/cache/glimlist-roots}/${codename}-build-deps-${arch}-$(md5sum <debian/control | cut -c 1-12).tar
  mkdir -p "${root}"
  if [[ -n $(find "${cached}" -mmin -1440 2>/dev/null) ]] && tar -xpf "${cached}" -C "${root}"; then
    return 0
  fi
  quietly bash .ci/debian-root.sh "${codename}" "${root}"
  cp /etc/resolv.conf "${root}/etc/resolv.conf"
  unpack "${root}/build"
  # shellcheck disable=SC2016  # expanded in the root
  quietly in_root "${root}" sh -c 'cd "/build/glimlist-$2" && dpkg --add-architecture "$1" && apt-get -qq update &&
    apt-get -qq -y --no-install-recommends build-dep "-a$1" -Pnocheck ./ &&
    apt-get -qq -y --no-install-recommends install "crossbuild-essential-$1" && apt-get clean' sh "${arch}" "${version}"
  rm -rf "${root}/build"
  # Written beside its name and renamed, as debian-root.sh writes its copies.
  if tar -cpf "${cached}.$$" -C "${root}" . 2>/dev/null; then
    mv "${cached}.$$" "${cached}"
  else
    rm -f "${cached}.$$"
  fi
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
