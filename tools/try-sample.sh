#!/usr/bin/env bash
# Builds glimlist into build/ (or the build folder given), writes the sample host into a
# fresh temporary folder, runs glimlist on it as the README's "Running it" does and shows its
# console, then the bulletin through glimview as a caller's screen shows it (in colour on a
# terminal, as plain text elsewhere). Installs the Debian packages that the build needs when
# they are missing (as root; anyone else is told the apt-get line to run).
set -euo pipefail
# The build's progress filter runs in this shell, so that its count goes on over the targets.
shopt -s lastpipe
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${source_dir}/build}
source "${source_dir}/.ci/packages.sh"
# On a terminal, one line that only grows: each step's name, a dot each second while apt-get
# or CMake's configuring works unseen, and the build's percentage in steps of ten over its
# three targets together. Elsewhere the steps' own lines. Every step's output is in the log,
# shown when it fails.
mkdir -p "${build}"
log=${build}/try-sample-build.log
: >"${log}"
terminal=false
[[ -t 2 ]] && terminal=true
say() { if ${terminal}; then printf '%s' "$*" >&2; else printf '%s\n' "$*" >&2; fi; }
dots=
start_dots() { ! ${terminal} || { (while sleep 1; do printf . >&2; done) & dots=$!; }; }
stop_dots() { [[ -z ${dots} ]] || { kill "${dots}" 2>/dev/null; wait "${dots}" 2>/dev/null || true; dots=; }; }
trap stop_dots EXIT
# Runs the command quietly but for its dots, its output in the log; shows the log when it fails.
quietly() {
  start_dots
  if ! "$@" >>"${log}" 2>&1; then
    stop_dots
    ! ${terminal} || printf '\n' >&2
    cat "${log}" >&2
    return 1
  fi
  stop_dots
}
missing=()
for package in "${GLIMLIST_BUILD_PACKAGES[@]}"; do package_installed "${package}" || missing+=("${package}"); done
if ((${#missing[@]})); then
  say "installing ${missing[*]} "
  quietly need_packages "${GLIMLIST_BUILD_PACKAGES[@]}"
fi
if [[ ! -f ${build}/CMakeCache.txt ]]; then
  say "configuring ${build} "
  quietly cmake -S "${source_dir}" -B "${build}" || { echo "configuring ${build} failed" >&2; exit 1; }
fi
# The build's lines, from the target of the three it is (0, 1, 2): on a terminal its share
# of the whole in steps of ten, elsewhere the lines themselves.
shown=0
progress() {
  local line percent whole
  while IFS= read -r line; do
    printf '%s\n' "${line}" >>"${log}"
    if ! ${terminal}; then
      printf '%s\n' "${line}" >&2
    elif [[ ${line} =~ ^\[\ *([0-9]+)%\] ]]; then
      percent=${BASH_REMATCH[1]}
      whole=$((($1 * 100 + percent) / 3))
      while ((shown + 10 <= whole)); do
        shown=$((shown + 10))
        printf ' %d%%' "${shown}" >&2
      done
    fi
  done
}
say "building into ${build}:"
target=0
for program in glimlist glimview glimlist-sample-host; do
  if ! cmake --build "${build}" --target "${program}" -j 4 2>&1 | progress "${target}"; then
    ! ${terminal} || { printf '\n' >&2; cat "${log}" >&2; }
    echo "building into ${build} failed" >&2
    exit 1
  fi
  target=$((target + 1))
done
if ${terminal}; then
  while ((shown < 100)); do shown=$((shown + 10)) && printf ' %d%%' "${shown}" >&2; done
  printf '\n' >&2
fi
build=$(cd "${build}" && pwd)
host=$(mktemp -d "${TMPDIR:-/tmp}/glimlist-sample.XXXXXX")
"${build}/glimlist-sample-host" "${host}"
bulletin=${host}/c/BBS/GEN/NEWFILES.BBS
echo "--- console"
(SYSTEM='C:\BBS' GLIMLIST_DRIVE_C="${host}/c" "${build}/glimlist" 1 'C:\BBS\GEN\NEWFILES.BBS' 'C:\BBS\GEN\NEWHEAD.ANS') || true
echo "--- ${bulletin}, as glimview shows it"
"${build}/glimview/glimview" "${bulletin}"
