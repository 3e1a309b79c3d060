#!/usr/bin/env bash
# Builds this commit's release files into one folder and lists them in SHA256SUMS there: the
# .deb and the portable .tar.gz of x86-64 and of each cross target, and the Windows .zip.
#
#   tools/release.sh OUTDIR [WORKFLOW...]
#
# Each file is made by the workflow preset of its package (cmake --workflow --list-presets):
# by default every one whose name is package, package-<arch> or <name>-package. A build
# folder the presets already hold is built on, not made anew. The files are the same bytes
# whenever and wherever the commit is built, on the same Debian release with the same
# toolchains: times are the commit's (SOURCE_DATE_EPOCH, which the compilers and cpack
# read), in UTC, and new files get the modes of umask 022; the build rules map the source
# and build folders out of the binaries (CMakeLists.txt) and make the archives again in a
# fixed order (cmake/reproducible-package.cmake).
set -euo pipefail
cd "$(dirname "$0")/.."
(($# >= 1)) || { echo "usage: tools/release.sh OUTDIR [WORKFLOW...]" >&2; exit 2; }
out=$1
shift
workflows=("$@")
if ((${#workflows[@]} == 0)); then
  mapfile -t workflows < <(cmake --workflow --list-presets |
                           sed -n 's/^  "\([^"]*\)".*/\1/p' | grep -E '^package(-[a-z0-9_]+)?$|-package$')
fi

SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-${JOBS:-$(nproc)}}"
umask 022
mkdir -p "${out}"
out=$(cd "${out}" && pwd)

log=$(mktemp)
trap 'rm -f "${log}"' EXIT
made=()
for workflow in "${workflows[@]}"; do
  echo "--- ${workflow}"
  cmake --workflow --preset "${workflow}" >"${log}" 2>&1 || { tail -n 40 "${log}"; exit 1; }
  mapfile -t files < <(sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' "${log}")
  ((${#files[@]})) || { echo "${workflow} made no package" >&2; exit 1; }
  for file in "${files[@]}"; do
    cp "${file}" "${out}/"
    made+=("$(basename "${file}")")
    echo "${file##*/}"
  done
done
(cd "${out}" && printf '%s\n' "${made[@]}" | LC_ALL=C sort -u | xargs sha256sum --) >"${out}/SHA256SUMS"
echo "--- ${out}/SHA256SUMS (SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH})"
cat "${out}/SHA256SUMS"
