#!/usr/bin/env bash
# Every program's --help: it says how to call it on standard output, with nothing on standard
# error (the sysop asked, nothing went wrong), ends as the table says and leaves the folder it
# runs in empty (an option is never taken for a folder or a file to write).
#
#   help_test.sh PROGRAM=STATUS=TEXT...   (TEXT: what its standard output must hold)
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT
status=0
for entry in "$@"; do
  IFS='=' read -r program code said <<<"${entry}"
  dir=$(mktemp -d "${work}/run.XXXXXX")
  got=0
  out=$(cd "${dir}" && "${program}" --help </dev/null 2>"${work}/stderr") || got=$?
  err=$(<"${work}/stderr")
  name=$(basename "${program}")
  [[ ${got} == "${code}" ]] || { echo "FAIL: ${name} --help ends with ${got}, not ${code}: ${out}${err}"; status=1; }
  [[ ${out} == *"${said}"* ]] || { echo "FAIL: ${name} --help does not say '${said}' on stdout: ${out}"; status=1; }
  [[ -z ${err} ]] || { echo "FAIL: ${name} --help writes on stderr: ${err}"; status=1; }
  left=$(find "${dir}" -mindepth 1 -maxdepth 1 -printf '%P\n')
  [[ -z ${left} ]] || { echo "FAIL: ${name} --help wrote ${left//$'\n'/ }"; status=1; }
done
exit "${status}"
