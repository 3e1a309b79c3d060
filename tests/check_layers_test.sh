#!/usr/bin/env bash
# .ci/check-layers.sh on a small tree of three rooms (text -> platform, host -> text), changed
# one way for each case: it passes the tree as it is and reports each fault with its words.
# Usage: check_layers_test.sh <.ci/check-layers.sh>
set -euo pipefail
check=${1:?usage: check_layers_test.sh <check-layers.sh>}
work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT
failed=0

# The tree: src/CMakeLists.txt with a call for each room, and a file in each that includes
# exactly the rooms its call names.
tree() {
  rm -rf "${work}/src"
  mkdir -p "${work}/src/platform" "${work}/src/text" "${work}/src/host"
  cat >"${work}/src/CMakeLists.txt" <<'CMAKE'
glimlist_layer(platform SOURCES
  platform/p.cpp)
glimlist_layer(text USES platform SOURCES text/t.cpp)
glimlist_layer(host USES text SOURCES host/h.cpp)
CMAKE
  : >"${work}/src/platform/p.h"
  printf '#include "platform/p.h"\n' >"${work}/src/text/t.h"
  printf '#include "text/t.h"\n#include "host/h.h"\n' >"${work}/src/host/h.cpp"
  : >"${work}/src/host/h.h"
}

# case NAME WANT CHANGE: the tree changed by the command CHANGE (run in src/) is passed
# (WANT "pass") or reported with WANT among the words.
case_of() {
  local name=$1 want=$2 change=$3 said status=0
  tree
  (cd "${work}/src" && eval "${change}")
  said=$(bash "${check}" "${work}/src" 2>&1) || status=$?
  if [[ ${want} == pass ]]; then
    ((status == 0)) || { echo "FAIL: ${name}: reported: ${said}"; failed=1; }
  elif ((status == 0)); then
    echo "FAIL: ${name}: not reported"
    failed=1
  elif [[ ${said} != *"${want}"* ]]; then
    echo "FAIL: ${name}: said '${said}', not '${want}'"
    failed=1
  fi
}

case_of "the tree as it is" pass ":"
case_of "an include the call does not link" "host/h.cpp:3: host includes platform/, which its library does not link (USES)" \
  "printf '#include \"platform/p.h\"\n' >>host/h.cpp"
case_of "a link no file includes" "src/text: its library links platform, which none of its files includes" \
  ": >text/t.h"
case_of "an include of a room above" "text/t.h:2: text includes host/ which is not below it" \
  "printf '#include \"host/h.h\"\n' >>text/t.h && sed -i 's/text USES platform/text USES platform host/' CMakeLists.txt"
case_of "a room no call builds" "src/host: no glimlist_layer(host ...) builds it" \
  "sed -i '/^glimlist_layer(host/d' CMakeLists.txt"
case_of "an include of no file of src/" "host/h.cpp:1: includes text/gone.h, which is no file of src/" \
  "sed -i 's|text/t.h|text/gone.h|' host/h.cpp"
case_of "a folder the house does not know" "src/attic: a folder the house does not know" "mkdir attic"
((failed == 0)) && echo "check-layers.sh passes the tree and reports each of its faults"
exit "${failed}"
