#!/usr/bin/env bash
# Fails on a pipeline whose last command can stop reading before its writer is done (grep -q,
# -m or -l, head, a bare read, sed's q, awk's exit, file - after its first MiB) unless its status is dropped with
# `|| true`: under pipefail the writer then dies of SIGPIPE on a busy machine, and the check
# fails at random. Write `grep -q PATTERN <<<"$(cmd)"`, or a reader that reads everything.
# A line that must keep such a pipeline says why at its end: `# pipeline-ok: REASON`.
# Usage: .ci/check-pipelines.sh [FILE...] (default: every shell script, .ci/shell-scripts.sh).
set -euo pipefail
if (($# == 0)); then
  cd "$(dirname "$0")/.."
  mapfile -t files < <(.ci/shell-scripts.sh)
  set -- "${files[@]}"
fi
(($# > 0)) || { echo "check-pipelines.sh: no shell script to check" >&2; exit 2; }  # awk would read stdin
exec awk '
  # A pipe (not ||, not |&), then a reader that may stop early.
  function early(s) {
    s = " " s
    return s ~ /[^|]\|[ \t]*(grep|egrep|fgrep|zgrep)[ \t]([^|;&]*[ \t])?-([A-Za-z]*[qlLm]|-quiet|-silent|-max-count|-files-with(out)?-match)/ ||
           s ~ /[^|]\|[ \t]*head([ \t;)]|$)/ ||
           s ~ /[^|]\|[ \t]*read([ \t;)]|$)/ ||
           s ~ /[^|]\|[ \t]*sed[ \t][^|]*[0-9$;{\/'"'"'][ \t]*[qQ][0-9]*[ \t]*([;}'"'"'"]|[ \t]|$)/ ||
           s ~ /[^|]\|[ \t]*awk[ \t][^|]*[^A-Za-z_]exit([^A-Za-z_]|$)/ ||
           s ~ /[^|]\|[ \t]*file[ \t]([^|;&)]*[ \t])?-([ \t;)]|$)/
  }
  FNR == 1 { text = ""; start = 0 }
  {
    line = $0
    ok = line ~ /#[ \t]*pipeline-ok:[ \t]*[^ \t]/
    sub(/^[ \t]*#.*/, "", line)        # a comment line
    sub(/[ \t]+#[^"'"'"']*$/, "", line)  # a comment at the end of a line
    if (text == "") start = FNR
    text = text " " line
    if (ok) allowed = 1
    # A pipeline or list that goes on on the next line.
    if (line ~ /(\||&&|\\)[ \t]*$/) { sub(/\\[ \t]*$/, "", text); next }
    if (early(text) && !allowed && text !~ /\|\|[ \t]*(true|:)[ \t]*(;[ \t]*(done|fi))?[ \t]*$/) {
      sub(/^[ \t]+/, "", text)
      printf "%s:%d: a pipeline whose reader may stop early: %s\n", FILENAME, start, text
      bad = 1
    }
    text = ""; allowed = 0
  }
  END { exit bad }
' "$@"
