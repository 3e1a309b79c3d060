#!/usr/bin/env bash
# Every include between the folders of src/ points down the house:
#   sample_host -> refresh -> driver -> bulletin -> host -> report -> text -> platform
# A file may include its own folder and any folder below it, never one above, and every
# quoted include names a file of src/: shipped code never reaches into tests/ or bench/.
# Usage: check-layers.sh <src dir>
set -euo pipefail
src=${1:?usage: check-layers.sh <src dir>}
order=(platform text report host bulletin driver refresh sample_host)
rank() {
  local i
  for i in "${!order[@]}"; do [[ ${order[i]} == "$1" ]] && { echo "$i"; return; }; done
  echo -1
}
bad=0
for dir in "${src}"/*/; do
  room=$(basename "${dir}")
  own=$(rank "${room}")
  if ((own < 0)); then
    echo "src/${room}: a folder the house does not know; add it to the order in $0"
    bad=1
    continue
  fi
  while IFS=: read -r file line text; do
    target=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"${text}")
    to=$(rank "${target}")
    if ((to < 0 || to > own)); then
      echo "${file#"${src}"/}:${line}: ${room} includes ${target}/ which is not below it"
      bad=1
    fi
  done < <(grep -rnE '^#include "[a-z_]+/' "${dir}" || true)
  while IFS=: read -r file line text; do
    target=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"${text}")
    if [[ ! -f ${src}/${target} ]]; then
      echo "${file#"${src}"/}:${line}: includes ${target}, which is no file of src/"
      bad=1
    fi
  done < <(grep -rnE '^#include "' "${dir}" || true)
done
exit "${bad}"
