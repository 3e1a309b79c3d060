#!/usr/bin/env bash
# The service's RestartPreventExitStatus= names every exit status that glimlist and
# glimlist-refresh give of their own, as their manuals' EXIT STATUS sections list them (0 and
# a stop by a signal aside): systemd would start again, every two seconds, a run that ended
# with a status left out, and it could only fail again. Checked on the tree, then on a copy of
# the unit without 100, which the check must refuse.
#
#   restart_statuses_test.sh GLIMLIST.1 GLIMLIST-REFRESH.1 GLIMLIST@.SERVICE.IN
set -euo pipefail
glimlist_page=$1 refresh_page=$2 unit=$3

# The statuses the EXIT STATUS sections name, one a line: each .TP's tag (".B 5, 150"), but
# 0 and the entry of a stop by a signal ("128 and the signal's number").
manuals_statuses() {
  awk 'function flush() { if (tag != "" && body !~ /128 and the signal/) print tag; tag = ""; body = "" }
       /^\.SH /{ flush(); section = $0; next }
       section != ".SH EXIT STATUS" { next }
       /^\.TP/{ flush(); tagged = 1; next }
       tagged && /^\.B /{ tag = substr($0, 4); gsub(/,/, " ", tag); tagged = 0; next }
       { body = body " " $0; tagged = 0 }
       END { flush() }' "$@" |
    tr ' ' '\n' | awk 'NF && $1 != 0' | sort -nu
}
unit_statuses() { sed -nE 's/^RestartPreventExitStatus=//p' "$1" | tr ' ' '\n' | awk NF | sort -nu; }
matches() { [[ $(manuals_statuses "${glimlist_page}" "${refresh_page}") == "$(unit_statuses "$1")" ]]; }

wanted=$(manuals_statuses "${glimlist_page}" "${refresh_page}" | xargs)
[[ -n ${wanted} ]] || { echo "no exit status found in the manuals' EXIT STATUS sections"; exit 1; }
matches "${unit}" ||
  { echo "${unit##*/} prevents a restart after '$(unit_statuses "${unit}" | xargs)'; the manuals give '${wanted}'"; exit 1; }
short=$(mktemp)
trap 'rm -f "${short}"' EXIT
sed -E '/^RestartPreventExitStatus=/s/ 100 / /' "${unit}" >"${short}"
if matches "${short}"; then echo "a unit without 100 passed the check"; exit 1; fi
echo "ok: the unit prevents a restart after each of ${wanted}"
