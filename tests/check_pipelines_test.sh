#!/usr/bin/env bash
# .ci/check-pipelines.sh on the cases of tests/check_pipelines_cases.txt: each one it must
# report (a pipeline whose reader may stop early, at the line where it starts) and each one
# it must let through; then two files at once.
# Usage: check_pipelines_test.sh <.ci/check-pipelines.sh> <tests/check_pipelines_cases.txt>
set -euo pipefail
shopt -s extglob
check=${1:?usage: check_pipelines_test.sh <check-pipelines.sh> <cases>}
cases=${2:?usage: check_pipelines_test.sh <check-pipelines.sh> <cases>}
work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT
failed=0

# One file per case, case-N.sh, and its verdict in case-N.want ("pass" or the line to name).
awk -v dir="${work}" '
  /^=== / { n++; want = ($2 == "report") ? $3 : "pass"; print want >(dir "/case-" n ".want"); next }
  n { print >(dir "/case-" n ".sh") }
' "${cases}"
count=0
for want_file in "${work}"/case-*.want; do
  count=$((count + 1))
  script=${want_file%.want}.sh
  want=$(<"${want_file}")
  text=$(<"${script}")
  if [[ ${want} == pass ]]; then
    said=$(bash "${check}" "${script}") || { echo "FAIL: reported: ${text}"$'\n'"  said: ${said}"; failed=1; }
  elif said=$(bash "${check}" "${script}"); then
    echo "FAIL: not reported: ${text}"
    failed=1
  elif [[ ${said} != "${script}:${want}: "* ]]; then
    echo "FAIL: for ${text}"$'\n'"  said: ${said}"$'\n'"  want: ${script}:${want}: ..."
    failed=1
  fi
done
((count > 0)) || { echo "FAIL: no case in ${cases}"; exit 1; }

# Two files at once, the first case to pass and the first to report: the report names the
# second file only, and the status is still a failure.
good=$(grep -lx pass "${work}"/case-*.want | sed -n 1p)
bad=$(grep -Lx pass "${work}"/case-*.want | sed -n 1p)
good=${good%.want}.sh bad=${bad%.want}.sh
if said=$(bash "${check}" "${good}" "${bad}"); then
  echo "FAIL: two files, one bad: no failure"
  failed=1
elif [[ ${said} != "${bad}:"+([0-9])": a pipeline whose reader may stop early: "* || ${said} == *$'\n'* ]]; then
  echo "FAIL: two files, one bad (${bad}), said: ${said}"
  failed=1
fi
exit "${failed}"
