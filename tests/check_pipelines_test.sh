#!/usr/bin/env bash
# tools/check-pipelines.sh on a table of lines: each one it must report (a pipeline whose
# reader may stop early, at the line where it starts) and each one it must let through.
# Usage: check_pipelines_test.sh <tools/check-pipelines.sh>
set -euo pipefail
check=${1:?usage: check_pipelines_test.sh <check-pipelines.sh>}
work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT
failed=0

# Reported: the script's text, then the number of the line the report must name.
# shellcheck disable=SC2016  # the cases are shell text for the check to read, not to expand
reported=(
  "objdump -p x | grep -q 'NEEDED *libstdc' || exit 1" 1
  'if dpkg --print-foreign-architectures | grep -qx "${arch}"; then :; fi' 1
  'v=$(gzip -dc changelog.gz | head -n 1)' 1
  'man glimlist | grep -m1 EXIT' 1
  'nm -D x | grep --quiet _chk@' 1
  'nm -D x | grep --max-count=1 _chk@' 1
  'ls | grep -l x' 1
  'journalctl -o cat | read -r first' 1
  "journalctl -o cat | sed -n '/x/{p;q}'" 1
  'journalctl -o cat | sed 1q' 1
  "journalctl -o cat | awk '/x/ { print; exit }'" 1
  $'echo one\njournalctl -o cat |\n  grep -q "would run as root"' 2
  $'echo one\necho two\njournalctl -o cat | grep -q root ||\n  { echo "no root"; exit 1; }' 3
  $'make \\\n  | head -n 3' 1
  'nm -D x | grep -q _chk@  # pipeline-ok:' 1
)
# Let through.
# shellcheck disable=SC2016  # the cases are shell text for the check to read, not to expand
passed=(
  'grep -q NEEDED <<<"$(objdump -p x)"'
  'n=$(journalctl -o cat | grep -c root)'
  'journalctl -o cat | grep root >/dev/null'
  'test -s x || grep -q x file'
  'head -c 4 x.png | od -An -tx1'
  'diffoscope a b | head -n 200 || true'
  'diffoscope a b | head -n 200 || :'
  $'diffoscope a b | head -n 200 ||\n  true'
  'journalctl -o cat | while IFS= read -r line; do echo "${line}"; done'
  '# journalctl -o cat | grep -q root'
  'printf x | grep -q x  # pipeline-ok: printf has written all before grep can stop'
  "journalctl -o cat | sed 's/quux/q/'"
  "journalctl -o cat | awk '{ print \$1 }'"
  'v=$(objdump -T x | grep -o GLIBC_ | sort -uV | tail -n 1)'
  'git ls-files | grep -v -e x | headers'
  'cmd |& grep -q x'
)

for ((i = 0; i < ${#reported[@]}; i += 2)); do
  text=${reported[i]} line=${reported[i + 1]}
  printf '%s\n' "${text}" >"${work}/case.sh"
  if said=$(bash "${check}" "${work}/case.sh"); then
    echo "FAIL: not reported: ${text}"
    failed=1
  elif [[ ${said} != "${work}/case.sh:${line}: "* ]]; then
    echo "FAIL: for ${text}"
    echo "  said: ${said}"
    echo "  want: ${work}/case.sh:${line}: ..."
    failed=1
  fi
done
for text in "${passed[@]}"; do
  printf '%s\n' "${text}" >"${work}/case.sh"
  if ! said=$(bash "${check}" "${work}/case.sh"); then
    echo "FAIL: reported: ${text}"
    echo "  said: ${said}"
    failed=1
  fi
done

# Two files at once: the report names the bad one only, and the status is still a failure.
printf 'echo fine\n' >"${work}/good.sh"
printf 'echo fine\nx | head -n 1\n' >"${work}/bad.sh"
if said=$(bash "${check}" "${work}/good.sh" "${work}/bad.sh"); then
  echo "FAIL: two files, one bad: no failure"
  failed=1
elif [[ ${said} != "${work}/bad.sh:2: a pipeline whose reader may stop early: x | head -n 1" ]]; then
  echo "FAIL: two files, one bad, said: ${said}"
  failed=1
fi
exit "${failed}"
