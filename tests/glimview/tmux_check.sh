#!/usr/bin/env bash
# glimview on a real terminal: tmux, with set-clipboard and allow-rename on, so that a file's
# title, window name and clipboard sequences would act if they got through. A file of such
# sequences is first shown with cat, which must change the pane's title and window name,
# fill a paste buffer and make tmux type a cursor report into the pane (else this tmux shows
# nothing and the check would prove nothing); then glimview shows it on the terminal in every
# output that may go there, and afterwards the title, the window name and the paste buffers
# are unchanged, no report was typed, and the pane shows the text; --ans is refused there.
# C2 9B and C2 9D, two characters in code page 437, are CSI and OSC to a UTF-8 terminal.
# Usage: tmux_check.sh GLIMVIEW. Exits 77 (skipped) when tmux is not installed.
set -euo pipefail
glimview=$1
if ! command -v tmux >/dev/null; then
  echo "tmux is not installed (Debian package tmux): the check is skipped"
  exit 77
fi
unset TMUX
dir=$(mktemp -d "${TMPDIR:-/tmp}/glimview-tmux.XXXXXX")
socket=  # each window has a server of its own: a new server on a socket whose server is
          # still going down after kill-server would exit at once on a busy machine
# shellcheck disable=SC2317  # run by the EXIT trap
cleanup() {
  local s
  for s in "${dir}"/*.socket; do
    [[ ! -S ${s} ]] || tmux -S "${s}" kill-server 2>/dev/null || true
  done
  rm -rf "${dir}"
}
trap cleanup EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

# A server of its own, with no user configuration: only these settings.
cat >"${dir}/tmux.conf" <<'EOF'
set -g set-clipboard on
set -g allow-rename on
set -g automatic-rename off
set -g remain-on-exit on
set -g history-limit 1000
EOF
# shellcheck disable=SC2016  # $q is the DCS's own text, not a variable
printf '%b' 'before-title\e]0;PWNED\aafter-title\e]2;PWNED\e\\\r\n' \
  'before-clip\e]52;c;ZXZpbA==\aafter-clip\r\n' \
  'before-name\ekPWNED\e\\after-name\r\n' \
  'before-link\e]8;;http://evil.example/\e\\link-text\e]8;;\e\\after-link\r\n' \
  'before-dcs\eP$qm\e\\after-dcs\r\n' \
  'before-status\e[6nafter-status\e[21tafter-report\r\n' \
  'before-key\e[0;68;"DIR";13pafter-key\r\n' \
  'before-c1\302\2336n\302\2352;C1TITLE\aafter-c1\r\n' \
  'controls:\001a\002b\003c\004d\005e\006f\007g\013h\014i\016j\017k\020l\021m\030n\031o\034p\177q\r\n' \
  '\e[1;33mcolour\e[5Cforward\e[Kend-of-text\r\n' \
  'before-cut\e]0;PWNED' >"${dir}/HOSTILE.BBS"
file=$(printf '%q' "${dir}/HOSTILE.BBS")
program=$(printf '%q' "${glimview}")

# Runs the shell command in a new window of the server and waits for it to end; the window
# has the title and name "unchanged" when the command starts.
run_in_window() {
  local name=$1 command=$2
  socket=${dir}/${name}.socket
  tmux -S "${socket}" -f "${dir}/tmux.conf" new-session -d -s "${name}" -x 120 -y 60 "read go; ${command}; sleep 1"
  tmux -S "${socket}" select-pane -t "${name}" -T unchanged
  tmux -S "${socket}" rename-window -t "${name}" unchanged
  tmux -S "${socket}" send-keys -t "${name}" Enter
  local tries=0
  until [[ $(tmux -S "${socket}" display -p -t "${name}" '#{pane_dead}') == 1 ]]; do
    ((++tries < 300)) || { fail "${name}: the window's command did not end in 30 s"; break; }
    sleep 0.1
  done
}
title() { tmux -S "${socket}" display -p -t "$1" '#{pane_title}'; }
window() { tmux -S "${socket}" display -p -t "$1" '#{window_name}'; }
buffers() { tmux -S "${socket}" list-buffers -F '#{buffer_name}: #{buffer_sample}'; }
screen() { tmux -S "${socket}" capture-pane -p -J -S - -t "$1"; }

# The file itself, as cat hands it to the terminal, all but its last line: the title set cut
# off there would take in what follows, the report typed into the pane among it.
run_in_window raw "head -n -1 ${file}"
[[ $(title raw) == PWNED ]] || fail "cat: the title is '$(title raw)', not PWNED: this tmux takes no title from a pane"
[[ $(window raw) == PWNED ]] || fail "cat: the window name is '$(window raw)', not PWNED"
[[ $(buffers) == *evil* ]] || fail "cat: no paste buffer holds 'evil' (buffers: $(buffers))"
[[ $(screen raw) == *'^[['*R* ]] || fail "cat: tmux typed no cursor report into the pane"
if ((status != 0)); then
  echo "this tmux does not act on the hostile file, so the check would prove nothing"
  exit 1
fi
tmux -S "${socket}" kill-server

# glimview: on the terminal (its default there), and with --ansi, --plain and --html.
for words in "" "--ansi" "--plain" "--html"; do
  name=glimview${words//-/_}
  run_in_window "${name}" "${program} ${words} ${file}"
  [[ $(title "${name}") == unchanged ]] || fail "glimview ${words}: the pane's title became '$(title "${name}")'"
  [[ $(window "${name}") == unchanged ]] || fail "glimview ${words}: the window's name became '$(window "${name}")'"
  [[ -z $(buffers) ]] || fail "glimview ${words}: a paste buffer was written: $(buffers)"
  shown=$(screen "${name}")
  [[ ${shown} != *'^['* ]] || fail "glimview ${words}: tmux typed a report into the pane: ${shown}"
  for text in before-titleafter-title before-clipafter-clip before-nameafter-name \
      before-linklink-textafter-link before-dcsafter-dcs before-statusafter-statusafter-report \
      before-keyafter-key before-c1┬¢6n┬¥2\;C1TITLEafter-c1 controls:abcdefghijklmnopq colour end-of-text \
      before-cut; do
    [[ ${shown} == *"${text}"* ]] || fail "glimview ${words}: the pane does not show ${text}: ${shown}"
  done
  [[ ${shown} != *PWNED* && ${shown} != *DIR* && ${shown} != *evil* ]] ||
    fail "glimview ${words}: the pane shows a sequence's contents: ${shown}"
  tmux -S "${socket}" kill-server
done
# ANSI art is for files and pipes: on the terminal glimview says so and shows nothing else.
run_in_window glimview_ans "${program} --ans ${file}"
[[ $(title glimview_ans) == unchanged ]] || fail "glimview --ans: the pane's title became '$(title glimview_ans)'"
shown=$(screen glimview_ans)
[[ ${shown} == *"use --ansi"* && ${shown} != *before-title* ]] || fail "glimview --ans was not refused: ${shown}"
tmux -S "${socket}" kill-server

((status == 0)) && echo "tmux: the title, the window name and the paste buffers are unchanged, and the text is shown"
exit "${status}"
