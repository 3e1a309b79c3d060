#!/usr/bin/env bash
# Builds glimlist into build/ (or the build folder given), writes the sample host into a
# fresh temporary folder, runs glimlist on it as the README's "Running it" does and shows its
# console, then the bulletin through glimview as a caller's screen shows it (in colour on a
# terminal, as plain text elsewhere). Installs the Debian packages that the build needs when
# they are missing (as root; anyone else is told the apt-get line to run).
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${source_dir}/build}
source "${source_dir}/.ci/packages.sh"
need_packages "${GLIMLIST_BUILD_PACKAGES[@]}"
# The build's progress as it goes: on a terminal one line with CMake's percentage, elsewhere
# CMake's own lines; its whole output is in the log, shown when it fails.
mkdir -p "${build}"
log=${build}/try-sample-build.log
: >"${log}"
progress() {
  local line
  while IFS= read -r line; do
    printf '%s\n' "${line}" >>"${log}"
    if [[ ! -t 2 ]]; then
      printf '%s\n' "${line}" >&2
    elif [[ ${line} =~ ^\[\ *([0-9]+)%\] ]]; then
      printf '\rbuilding into %s: %3d%%' "${build}" "${BASH_REMATCH[1]}" >&2
    fi
  done
  [[ ! -t 2 ]] || printf '\n' >&2
}
if [[ ! -f ${build}/CMakeCache.txt ]]; then
  echo "configuring ${build}" >&2
  cmake -S "${source_dir}" -B "${build}" >>"${log}" 2>&1 || { cat "${log}" >&2; echo "configuring ${build} failed" >&2; exit 1; }
fi
if ! cmake --build "${build}" --target glimlist glimview glimlist-sample-host -j 4 2>&1 | progress; then
  [[ ! -t 2 ]] || cat "${log}" >&2
  echo "building into ${build} failed" >&2
  exit 1
fi
build=$(cd "${build}" && pwd)
host=$(mktemp -d "${TMPDIR:-/tmp}/glimlist-sample.XXXXXX")
"${build}/glimlist-sample-host" "${host}"
bulletin=${host}/c/BBS/GEN/NEWFILES.BBS
echo "--- console"
(SYSTEM='C:\BBS' GLIMLIST_DRIVE_C="${host}/c" "${build}/glimlist" 1 'C:\BBS\GEN\NEWFILES.BBS' 'C:\BBS\GEN\NEWHEAD.ANS') || true
echo "--- ${bulletin}, as glimview shows it"
"${build}/glimview/glimview" "${bulletin}"
