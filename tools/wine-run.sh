#!/usr/bin/env bash
# Runs a Windows program under Wine, headless and quiet, with its exit code passed through:
#
#   tools/wine-run.sh PROGRAM.exe [ARGS...]
#   tools/wine-run.sh --prepare BUILD_DIR [win32|win64]   (only creates BUILD_DIR/wineprefix)
#
# The Wine prefix is $WINEPREFIX when set, else "wineprefix" in the build folder that holds
# the program (the nearest folder above it with a CMakeCache.txt). A missing prefix is
# created first, once, under a lock, so parallel test runs share it: a 32-bit Windows
# (WINEARCH=win32) for a 32-bit program or when --prepare is given win32, as the 32-bit
# Windows that runs a DOS host itself, else Wine's default, a 64-bit one. A persistent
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

# The Wine architecture a program is for, from its PE header: win32 (i386), win64 (x86-64),
# or nothing for what is not a Windows program file.
wine_arch_of() {
  [[ -f "$1" && $(od -An -tx1 -N2 "$1" | tr -d " ") == 4d5a ]] || return 0  # "MZ"
  local header
  header=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  case $(od -An -tx1 -j$((header + 4)) -N2 "$1" | tr -d ' ') in
    4c01) echo win32 ;;
    6486) echo win64 ;;
  esac
}

if [[ "${1:-}" == --prepare ]]; then
  export WINEPREFIX="${2:?build folder}/wineprefix"
  arch=${3:-}
  set --
elif [[ $# -eq 0 ]]; then
  echo "usage: wine-run.sh PROGRAM.exe [ARGS...] | --prepare BUILD_DIR [win32|win64]" >&2
  exit 125
else
  if [[ -z "${WINEPREFIX:-}" ]]; then
    WINEPREFIX="$(build_dir_of "$1")/wineprefix"
    export WINEPREFIX
  fi
  arch=$(wine_arch_of "$1")
fi
if [[ ${arch} == win32 && ! -f "${WINEPREFIX}/.prepared" ]]; then
  export WINEARCH=win32  # read only when the prefix is made
fi
# Debian's wine, when wine32 is installed, starts a 64-bit program through the 32-bit loader,
# which hands it on to a new process (start.exe /exec): a signal to the process we started
# would not reach the program. The 64-bit loader runs it in this process.
wine=wine
if [[ ${arch} == win64 && -x /usr/lib/wine/wine64 ]]; then
  wine=/usr/lib/wine/wine64
fi

# Wine's loader sits at a fixed address and Debian's Wine has no preloader to keep the
# addresses Windows needs free: with the kernel's address-space randomization, the loader's
# heap now and then (about once in two thousand starts) covers the fixed address of the
# shared user data, and Wine ends with 1, saying why only on the err channel silenced below
# ("failed to map the shared user data"); a program started by another then fails with
# ERROR_INTERNAL_ERROR. Without the randomization every start has the same layout, which
# works. Where the personality cannot be set (a container's seccomp), Wine runs as it is.
fixed_layout=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  fixed_layout=(setarch "$(uname -m)" -R)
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
      "${fixed_layout[@]}" wine cmd.exe /c exit </dev/null >/dev/null 2>&1 9>&- || true
    fi
  fi
  if [[ ! -f "${WINEPREFIX}/.prepared" ]]; then
    "${fixed_layout[@]}" wine wineboot.exe --init </dev/null >/dev/null 2>&1 9>&-
    touch "${WINEPREFIX}/.prepared"
  fi
) 9>"${WINEPREFIX}.lock"

if [[ $# -gt 0 ]]; then
  exec "${fixed_layout[@]}" "${wine}" "$@"
fi
