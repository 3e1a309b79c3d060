#!/usr/bin/env bash
# Prints the repository's shell scripts, one a line: every file named *.sh and every file whose
# first line is a shell's #! line, so that scripts without the extension (dist/systemd/*,
# debian/*) are linted too. The files git knows; outside a git clone, the tree without build
# folders. Usage: .ci/shell-scripts.sh (from anywhere; paths relative to the repository).
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files)
else
  mapfile -t files < <(find . -path './build*' -prune -o -path ./.git -prune -o -type f -print | sed 's|^\./||' | sort)
fi
for f in "${files[@]}"; do
  [[ -f ${f} ]] || continue  # deleted in the work tree, not yet in the index
  if [[ ${f} == *.sh ]]; then
    echo "${f}"
  else
    IFS= read -r first <"${f}" || true
    [[ ${first} =~ ^#!.*[/\ ](ba|da|k|z)?sh([[:space:]]|$) ]] && echo "${f}"
  fi
done
exit 0
