#!/usr/bin/env bash
# Every program's --help: it says how to call it, ends as the table says and leaves the
# folder it runs in empty (an option is never taken for a folder or a file to write).
#
#   help_test.sh PROGRAM=STATUS=TEXT...   (TEXT: what its output must hold)
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT
status=0
for entry in "$@"; do
  IFS='=' read -r program code said <<<"${entry}"
  dir=$(mktemp -d "${work}/run.XXXXXX")
  got=0
  out=$(cd "${dir}" && "${program}" --help </dev/null 2>&1) || got=$?
  name=$(basename "${program}")
  [[ ${got} == "${code}" ]] || { echo "FAIL: ${name} --help ends with ${got}, not ${code}: ${out}"; status=1; }
  [[ ${out} == *"${said}"* ]] || { echo "FAIL: ${name} --help does not say '${said}': ${out}"; status=1; }
  left=$(find "${dir}" -mindepth 1 -maxdepth 1 -printf '%P\n')
  [[ -z ${left} ]] || { echo "FAIL: ${name} --help wrote ${left//$'\n'/ }"; status=1; }
done
exit "${status}"
