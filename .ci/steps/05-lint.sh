#!/usr/bin/env bash
# The form of the code, first so that a slip fails fast: every shell script passes shellcheck
# at its default severity and holds no pipeline that fails at random under pipefail
# (.ci/check-pipelines.sh); every C++ file is as clang-format 14 lays it out. All three run,
# so that one run shows every finding.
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
exit "${status}"
