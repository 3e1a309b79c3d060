#!/usr/bin/env bash
# Runs a Windows program under Wine, headless and quiet, with its exit code passed through:
#
#   tools/wine-run.sh PROGRAM.exe [ARGS...]
#   tools/wine-run.sh --prepare BUILD_DIR      (only creates BUILD_DIR/wineprefix)
#
# The Wine prefix is $WINEPREFIX when set, else "wineprefix" in the build folder that holds
# the program (the nearest folder above it with a CMakeCache.txt). A missing prefix is
# created first, once, under a lock, so parallel test runs share it. A persistent
# wineserver (30 s) is started detached from our pipes: a server that Wine starts by itself,
# and the services it starts, keep the caller's output open after the program has ended
# and hold a test runner waiting for it.
set -euo pipefail

build_dir_of() {
  local dir
  dir=$(cd "$(dirname "$1")" && pwd)
  while [[ "${dir}" != / ]]; do
    if [[ -f "${dir}/CMakeCache.txt" ]]; then
      echo "${dir}"
      return
    fi
    dir=$(dirname "${dir}")
  done
  echo "wine-run.sh: no build folder above $1; set WINEPREFIX" >&2
  exit 125
}

if [[ "${1:-}" == --prepare ]]; then
  export WINEPREFIX="${2:?build folder}/wineprefix"
  shift 2
elif [[ $# -eq 0 ]]; then
  echo "usage: wine-run.sh PROGRAM.exe [ARGS...] | --prepare BUILD_DIR" >&2
  exit 125
elif [[ -z "${WINEPREFIX:-}" ]]; then
  export WINEPREFIX="$(build_dir_of "$1")/wineprefix"
fi

export WINEDEBUG=-all
# Wine turns Unix file names, arguments and environment into Windows text by the locale's
# character set: UTF-8 names need a UTF-8 locale, which also fixes the OEM code page (437).
export LC_ALL=C.UTF-8
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
unset DISPLAY WAYLAND_DISPLAY

mkdir -p "${WINEPREFIX}"
(
  flock 9
  if wineserver -p30 </dev/null >/dev/null 2>&1 9>&-; then
    # A new wineserver: the first program it runs starts Wine's background services, and
    # they keep that program's standard handles open for as long as the server lives. Let
    # a program of our own be that first one, with nothing open.
    if [[ -f "${WINEPREFIX}/.prepared" ]]; then
      wine cmd.exe /c exit </dev/null >/dev/null 2>&1 9>&- || true
    fi
  fi
  if [[ ! -f "${WINEPREFIX}/.prepared" ]]; then
    wine wineboot.exe --init </dev/null >/dev/null 2>&1 9>&-
    touch "${WINEPREFIX}/.prepared"
  fi
) 9>"${WINEPREFIX}.lock"

if [[ $# -gt 0 ]]; then
  exec wine "$@"
fi
