#!/usr/bin/env bash
# Checks the man pages in DIR against the sources in SRC: each renders without a warning
# from groff (and from man, when it is there), and glimlist.1 lists exactly the failure
# sites of report/failure_sites.h and shows every console message the program writes, and
# glimlist-refresh.1 every line of glimlist-refresh's report.
set -euo pipefail
dir=$1
src=$2
status=0
fail() { echo "FAIL: $*"; status=1; }

for page in "${dir}"/*.1; do
  # UTF-8 for man here, plain ASCII for the text pages of the Windows .zip.
  for device in utf8 ascii; do
    warnings=$(groff -ww -man -T"${device}" -z "${page}" 2>&1 >/dev/null || true)
    [[ -z ${warnings} ]] || fail "groff -T${device} warns on ${page}: ${warnings}"
  done
  if command -v man >/dev/null; then
    warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "${page}" 2>&1 >/dev/null || true)
    [[ -z ${warnings} ]] || fail "man warns on ${page}: ${warnings}"
  fi
done

# Wide lines, so that no message is broken; no bold or underline.
rendered=$(groff -man -Tutf8 -rLL=250n -P-cbou "${dir}/glimlist.1")

in_code=$(grep -oE '\{0x[0-9A-Fa-f]{4}, 0x[0-9A-Fa-f]{4}\}' "${src}/report/failure_sites.h" |
  sed -E 's/\{0x(....), 0x(....)\}/\1:\2/' | tr 'a-f' 'A-F' | sort -u)
in_page=$(grep -oE '\b[0-9A-F]{4}:[0-9A-F]{4}\b' <<<"${rendered}" | sort -u)
if [[ ${in_code} != "${in_page}" ]]; then
  fail "failure sites differ (< in the code, > in the man page):"
  diff <(echo "${in_code}") <(echo "${in_page}") || true
fi

# The console messages: the banner and every "* ..." text in glimlist's sources.
mapfile -t messages < <(grep -rhoE --exclude-dir=refresh '"(\* |-_-_\[)[^"]*"' "${src}" | sed -E 's/^"|"$//g' | sort -u)
((${#messages[@]} >= 6)) || fail "found only ${#messages[@]} console messages in ${src}"
for message in "${messages[@]}" "Done" "Runtime error "; do
  grep -qF -- "${message}" <<<"${rendered}" || fail "glimlist.1 does not show: ${message}"
done

# glimlist-refresh(1) shows every line of glimlist-refresh's own report.
rendered=$(groff -man -Tutf8 -rLL=250n -P-cbou "${dir}/glimlist-refresh.1")
mapfile -t messages < <(grep -rhoE '"\* [^"]*"' "${src}/refresh" | sed -E 's/^"|"$//g' | sort -u)
((${#messages[@]} >= 10)) || fail "found only ${#messages[@]} report lines in ${src}/refresh"
for message in "${messages[@]}"; do
  grep -qF -- "${message}" <<<"${rendered}" || fail "glimlist-refresh.1 does not show: ${message}"
done

((status == 0)) && echo "man pages render cleanly and match the program"
exit "${status}"
