#!/usr/bin/env bash
# The form of the code, first so that a slip fails fast: every shell script passes shellcheck
# at its default severity and holds no pipeline that fails at random under pipefail
# (.ci/check-pipelines.sh); every C++ file is as clang-format 14 lays it out; the top of the
# tree holds only what belongs there. All of them run, so that one run shows every finding.
set -euo pipefail
source .ci/lib.sh
# Debian 12's clang-format (14) and shellcheck; git lists the files.
need_packages shellcheck clang-format git
mapfile -t scripts < <(.ci/shell-scripts.sh)
((${#scripts[@]} > 0)) || { echo ".ci/shell-scripts.sh found no shell script"; exit 1; }
status=0
echo "shellcheck $(shellcheck --version | sed -n 's/^version: //p'): ${#scripts[@]} scripts"
shellcheck -x "${scripts[@]}" || status=1
.ci/check-pipelines.sh "${scripts[@]}" || status=1
.ci/check-format.sh || status=1
# The top of the tree holds only the project's own folders and files: a stray one (a tree a
# program wrote where it ran, a build folder) fails here, before it reaches a source archive.
declare -A own
for entry in .ci .clang-format .gitattributes .gitignore .shellcheckrc CMakeLists.txt CMakePresets.json LICENSE \
             README.md bench cmake debian dist docs fuzz glimview man src tests tools; do
  own[${entry}]=1
done
while IFS= read -r entry; do
  [[ -n ${own[${entry}]:-} ]] || { echo "${entry}: not one of the project's own at the top of the tree"; status=1; }
done < <(git ls-files | sed 's|/.*||' | sort -u)
exit "${status}"
