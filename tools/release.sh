#!/usr/bin/env bash
# Builds this commit's release files into one folder and lists every file there in
# SHA256SUMS: the source glimlist-<version>.tar.gz (git archive), the .deb of x86-64 and of
# each cross target of cmake/targets.tsv (dpkg-buildpackage), the portable .tar.gz of each,
# and the Windows .zip files.
#
#   tools/release.sh OUTDIR [PART...]
#
# A PART is "source", "deb" (this machine's .deb), "deb-<arch>" (a cross .deb, arm64), or a
# workflow preset: package, package-<arch>, windows-package, windows-x86-package. By default,
# all of them. The PART "sums" builds nothing: OUTDIR's SHA256SUMS is written afresh, as at
# the end of every run, listing what other builds have put there too. Everything is built from the commit (git archive) in a temporary folder, never
# in this tree's build folders: each .deb in a copy of its own with dpkg-buildpackage (what it
# needs is installed by .ci/packages.sh's need_build_deps), each workflow in its preset's
# folder of one copy, from which its file is taken. The files are the same bytes whenever and wherever the commit is built, on the
# same Debian release with the same toolchains: times are the commit's (SOURCE_DATE_EPOCH,
# which the compilers, dpkg and the archives read), in UTC, and new files get the modes of
# umask 022; the build rules map the source and build folders out of the binaries.
set -euo pipefail
cd "$(dirname "$0")/.."
(($# >= 1)) || { echo "usage: tools/release.sh OUTDIR [PART...]" >&2; exit 2; }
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

SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-${JOBS:-$(nproc)}}"
umask 022
mkdir -p "${out}"
out=$(cd "${out}" && pwd)

work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT
log="${work}/log"
src="${work}/src/glimlist-${version}"
mkdir -p "${work}/src"
git archive --format=tar --prefix="glimlist-${version}/" HEAD | tar -xf - -C "${work}/src"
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

for part in "${parts[@]}"; do
  started=${SECONDS}
  case ${part} in
    source)
      git archive --format=tar --prefix="glimlist-${version}/" HEAD | gzip -9n >"${work}/glimlist-${version}.tar.gz"
      keep "${work}/glimlist-${version}.tar.gz"
      ;;
    deb | deb-*)
      arch=$(dpkg --print-architecture)
      options=(-us -uc -b)
      if [[ ${part} == deb-* ]]; then
        arch=${part#deb-}
        options+=("-a${arch}" -Pnocheck)
      fi
      rm -rf "${work}/deb"
      mkdir "${work}/deb"
      git archive --format=tar --prefix="glimlist-${version}/" HEAD | tar -xf - -C "${work}/deb"
      # No -dbgsym package: the release holds none, and the .deb is the same bytes without it.
      (cd "${work}/deb/glimlist-${version}" &&
         DEB_BUILD_OPTIONS="parallel=${CMAKE_BUILD_PARALLEL_LEVEL} noautodbgsym ${DEB_BUILD_OPTIONS:-}" \
           quietly dpkg-buildpackage "${options[@]}")
      keep "${work}/deb/glimlist_${version}_${arch}.deb"
      ;;
    package | package-* | windows-package | windows-x86-package)
      case ${part} in
        package) folder=build-pkg ;;
        package-*) folder=build-pkg-${part#package-} ;;
        windows-package) folder=build-windows-pkg ;;
        windows-x86-package) folder=build-windows-x86-pkg ;;
      esac
      (cd "${src}" && quietly cmake --workflow --preset "${part}")
      shopt -s nullglob
      files=("${src}/${folder}/glimlist-${version}"-*.tar.gz "${src}/${folder}/glimlist-${version}"-*.zip)
      shopt -u nullglob
      ((${#files[@]} == 1)) || { echo "${part} made ${#files[@]} files in ${folder}, not one" >&2; exit 1; }
      keep "${files[0]}"
      ;;
    sums) ;;
    *)
      echo "no such part: ${part}" >&2
      exit 2
      ;;
  esac
  echo "--- ${part}: $((SECONDS - started)) s"
done
# Every file of OUTDIR: one that another build put there first (a .deb made in a root of its
# own, .ci/steps/55-release.sh) is listed too.
(cd "${out}" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | LC_ALL=C sort | xargs sha256sum --) >"${work}/SHA256SUMS"
mv "${work}/SHA256SUMS" "${out}/SHA256SUMS"
echo "made: ${made[*]}"
echo "--- ${out}/SHA256SUMS (SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH})"
cat "${out}/SHA256SUMS"
