#!/usr/bin/env bash
# Fails when a C++ file is not laid out as the tree's .clang-format says, and shows where:
# Debian 12's clang-format 14 (another version lays some lines out otherwise), or $CLANG_FORMAT.
# Usage: .ci/check-format.sh [FILE...] (default: every C++ file git knows).
set -euo pipefail
format=${CLANG_FORMAT:-$(command -v clang-format-14 || echo clang-format)}
if (($# == 0)); then
  cd "$(dirname "$0")/.."
  mapfile -t files < <(git ls-files '*.cpp' '*.cc' '*.h' '*.hpp')
  set -- "${files[@]}"
fi
(($# > 0)) || { echo "check-format.sh: no C++ file to check" >&2; exit 2; }  # clang-format would read stdin
echo "$("${format}" --version | sed -n 1p): $# files"
exec "${format}" --dry-run -Werror "$@"
