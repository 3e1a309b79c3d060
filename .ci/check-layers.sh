#!/usr/bin/env bash
# Every include between the folders of src/ points down the house:
#   sample_host, glimview -> refresh -> driver -> bulletin -> host -> report -> text -> platform
# and goes to a room that the including room's library links: the USES of its
# glimlist_layer call (src/CMakeLists.txt, src/glimview/CMakeLists.txt). Each room it links
# is included by one of its files, so the link graph is the include graph. A file may include
# its own folder too, and every quoted include names a file of src/: shipped code never
# reaches into tests/ or bench/.
# Usage: check-layers.sh <src dir>
set -euo pipefail
src=${1:?usage: check-layers.sh <src dir>}
order=(platform text report host bulletin driver refresh glimview sample_host)
rank() {
  local i
  for i in "${!order[@]}"; do [[ ${order[i]} == "$1" ]] && { echo "$i"; return; }; done
  echo -1
}
# Each room's links, from the first line of its call: "glimlist_layer(<room> [USES <room>...]".
declare -A uses=()
while read -r room words; do
  words=${words%%SOURCES*}
  uses[${room}]=" ${words#USES} "
done < <(sed -nE 's/^glimlist_layer\(([a-z_]+)(.*)$/\1\2/p' "${src}/CMakeLists.txt" "${src}"/*/CMakeLists.txt)
bad=0
for dir in "${src}"/*/; do
  room=$(basename "${dir}")
  own=$(rank "${room}")
  if ((own < 0)); then
    echo "src/${room}: a folder the house does not know; add it to the order in $0"
    bad=1
    continue
  fi
  if [[ ! -v uses[${room}] ]]; then
    echo "src/${room}: no glimlist_layer(${room} ...) builds it"
    bad=1
    continue
  fi
  included=" "
  while IFS=: read -r file line text; do
    target=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"${text}")
    [[ ${target} == "${room}" ]] && continue
    to=$(rank "${target}")
    if ((to < 0 || to > own)); then
      echo "${file#"${src}"/}:${line}: ${room} includes ${target}/ which is not below it"
      bad=1
    elif [[ ${uses[${room}]} != *" ${target} "* ]]; then
      echo "${file#"${src}"/}:${line}: ${room} includes ${target}/, which its library does not link (USES)"
      bad=1
    fi
    included+="${target} "
  done < <(grep -rnE '^#include "[a-z_]+/' "${dir}" || true)
  for target in ${uses[${room}]}; do
    if [[ ${included} != *" ${target} "* ]]; then
      echo "src/${room}: its library links ${target}, which none of its files includes"
      bad=1
    fi
  done
  while IFS=: read -r file line text; do
    target=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"${text}")
    if [[ ! -f ${src}/${target} ]]; then
      echo "${file#"${src}"/}:${line}: includes ${target}, which is no file of src/"
      bad=1
    fi
  done < <(grep -rnE '^#include "' "${dir}" || true)
done
exit "${bad}"
