#!/usr/bin/env bash
# A host in DOSBox beside glimlist-refresh --watch, as docs/live-host.md sets it up: DOS
# (Debian's dosbox, headless) appends five uploads to the upload log with COPY /B, the third
# of them across the 4,096 bytes at which DOSBox cuts its writes, while a second DOSBox copies
# the shown bulletin back to back, a file per read. Every upload must be listed, every read
# must be one whole bulletin, byte for byte one that the log gave on its way, and the reads,
# in their order, never go back to an older one. Exits 77 (skipped) without dosbox.
#
#   dosbox_host_test.sh GLIMLIST_REFRESH HOST_WRITER
# GLIMLIST_REFRESH runs the glimlist beside it, and glimlist-sample-host beside it makes the
# host; HOST_WRITER is glimlist-benchhost, which adds the uploads.
set -euo pipefail
refresh=$(realpath "$1")
writer=$(realpath "$2")
glimlist=$(dirname "${refresh}")/glimlist
sample_host=$(dirname "${refresh}")/glimlist-sample-host
command -v dosbox >/dev/null || { echo "SKIP: no dosbox (Debian's dosbox package)"; exit 77; }

work=$(mktemp -d /tmp/glimlist-dosbox.XXXXXX)
pids=()
# Ends what this check started, by its process id, and removes its folder.
finish() {
  local pid
  for pid in "${pids[@]}"; do kill "${pid}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "${pid}" 2>/dev/null || true; done
  rm -rf "${work}"
}
trap finish EXIT
fail() {
  echo "FAIL: $*"
  local log
  for log in "${work}"/*.log; do
    [[ -s ${log} ]] && { echo "--- ${log##*/}"; grep -v '^SHELL:Redirect' "${log}" | tail -n 15; }
  done
  exit 1
}
# Waits up to SECONDS for the command to succeed; a generous bound, not a timing.
wait_for() {
  local seconds=$1 started=${SECONDS}
  shift
  until "$@"; do
    ((SECONDS - started < seconds)) || return 1
    sleep 0.05
  done
}
today=$(date +%m-%d-%y)

# The sample host, drive C in c/, with 13 more of today's uploads, so that the log is 3,926
# bytes long and the third upload from DOS crosses 4,096.
"${sample_host}" "${work}" >/dev/null
c=${work}/c
mkdir -p "${c}/REC" "${c}/READS" "${c}/SIGNAL" "${work}/home"
log=${c}/BBS/LOGS/UPLOAD.DAT
"${writer}" --append "${log}" EARLY 13
# The five uploads DOS makes, each a record of today in a file of its own (DOSBox's clock may
# differ from this machine's; the records carry this machine's day, as the bulletin's is).
for n in 1 2 3 4 5; do
  : >"${c}/REC/UP${n}.DAT"
  "${writer}" --append "${c}/REC/UP${n}.DAT" "DOS${n}" 1
done

# The bulletins the log gives on its way: version K after K uploads from DOS.
mkdir "${work}/versions"
cp -a "${c}" "${work}/versions/c"
for k in 0 1 2 3 4 5; do
  ((k == 0)) || cat "${c}/REC/UP${k}.DAT" >>"${work}/versions/c/BBS/LOGS/UPLOAD.DAT"
  (SYSTEM='C:\BBS' GLIMLIST_DRIVE_C="${work}/versions/c" "${glimlist}" 1 "C:\\BBS\\GEN\\V${k}.BBS" 'C:\BBS\GEN\NEWHEAD.ANS' >/dev/null) ||
    fail "glimlist made no bulletin of ${k} uploads from DOS"
  cp "${work}/versions/c/BBS/GEN/V${k}.BBS" "${work}/versions/${k}"
done
cat "${log}" "${c}"/REC/UP{1,2,3,4,5}.DAT >"${work}/versions/upload.dat"

# As docs/live-host.md says: the bulletin is made once before DOSBox starts, since DOSBox
# lists a folder once; then glimlist-refresh --watch keeps it current.
export SYSTEM='C:\BBS' GLIMLIST_DRIVE_C=${c}
"${refresh}" 1 'C:\BBS\GEN\NEWFILES.BBS' 'C:\BBS\GEN\NEWHEAD.ANS' >"${work}/first.log" 2>&1 || fail "the first refresh failed"
shown=${c}/BBS/GEN/NEWFILES.BBS
"${refresh}" --watch 1 'C:\BBS\GEN\NEWFILES.BBS' 'C:\BBS\GEN\NEWHEAD.ANS' >"${work}/watch.log" 2>&1 &
watch=$!
pids+=("${watch}")

# DOSBox 0.74 has no DATE or TIME and its CHOICE no timeout: WAIT.COM N waits N ticks of the
# BIOS clock (INT 1Ah, 18.2 a second), halting between them. Its bytes, at 100h:
#   xor bx,bx; mov si,81h                       the count, from the command tail
#   next: lodsb; cmp al,' '; je next; sub al,'0'; cmp al,9; ja start
#   shl bx,1; mov dx,bx; shl bx,1; shl bx,1; add bx,dx; xor ah,ah; add bx,ax; jmp next
#   start: mov ah,0; int 1Ah; mov di,dx         the first tick
#   wait: hlt; mov ah,0; int 1Ah; mov ax,dx; sub ax,di; cmp ax,bx; jb wait; ret
printf '\x31\xdb\xbe\x81\x00\xac\x3c\x20\x74\xfb\x2c\x30\x3c\x09\x77\x10\xd1\xe3\x89\xda\xd1\xe3\xd1\xe3\x01\xd3\x30\xe4\x01\xc3\xeb\xe5\xb4\x00\xcd\x1a\x89\xd7\xf4\xb4\x00\xcd\x1a\x89\xd0\x29\xf8\x39\xd8\x72\xf3\xc3' >"${c}/WAIT.COM"

# The reader: up to 2,000 copies of the bulletin, ten back to back, then a tick's pause and a
# look (after RESCAN, since DOSBox lists a folder once) for the sign to stop; one more copy
# after it. DOS batch files end their lines with CR LF.
{
  echo '@ECHO OFF'
  for ((i = 1; i <= 2000; i++)); do
    printf 'COPY /B C:\\BBS\\GEN\\NEWFILES.BBS C:\\READS\\R%04d.TXT > NUL\n' "${i}"
    ((i % 10)) || printf 'WAIT 1\nRESCAN > NUL\nIF EXIST C:\\SIGNAL\\STOP.TXT GOTO LAST\n'
  done
  echo ':LAST'
  echo 'COPY /B C:\BBS\GEN\NEWFILES.BBS C:\READS\LAST.TXT > NUL'
} | sed 's/$/\r/' >"${c}/READ.BAT"
# The host: each upload appended to the log as COPY /B A+B does (COPY /B A+B A would empty
# it), half a second apart.
for n in 1 2 3 4 5; do
  printf 'COPY /B C:\\BBS\\LOGS\\UPLOAD.DAT+C:\\REC\\UP%d.DAT > NUL\r\nWAIT 9\r\n' "${n}"
done >"${c}/UPLOAD.BAT"

# Headless DOSBox running a batch file of drive C (its settings in a home of the check's own),
# ended after two minutes whatever it does. It takes the place of its shell: run it in ( ) or &.
dos() {
  HOME=${work}/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy exec timeout 120 \
    dosbox -noconsole -c "mount c ${c}" -c "c:" -c "call $1" -c exit
}
dos READ.BAT >"${work}/reader.log" 2>&1 &
reader=$!
pids+=("${reader}")
# The second read exists once the first is whole: the uploads start after it.
wait_for 60 test -e "${c}/READS/R0002.TXT" || fail "the reading DOSBox made no reads in 60 s"
(dos UPLOAD.BAT) >"${work}/uploads.log" 2>&1 || fail "the uploading DOSBox ended with $?"
cmp -s "${log}" "${work}/versions/upload.dat" || fail "the upload log is not the five uploads appended ($(stat -c %s "${log}") bytes)"
wait_for 30 cmp -s "${shown}" "${work}/versions/5" || fail "the shown bulletin does not list the five uploads 30 s after DOS made them"
: >"${c}/SIGNAL/STOP.TXT"
status=0
wait "${reader}" || status=$?
((status == 0)) || fail "the reading DOSBox ended with ${status}"
[[ -e ${c}/READS/LAST.TXT ]] || fail "the reader ran out of reads before all uploads were listed"
[[ $(date +%m-%d-%y) == "${today}" ]] || { echo "SKIP: the day changed during the check"; exit 77; }

# Each read, in order, is one of the versions, never an older one than the read before it.
reads=0 seen=0 last=0 previous=-1
counts=(0 0 0 0 0 0)
for read in "${c}"/READS/R*.TXT "${c}/READS/LAST.TXT"; do
  version=-1
  for k in 0 1 2 3 4 5; do
    cmp -s "${read}" "${work}/versions/${k}" && { version=${k}; break; }
  done
  ((version >= 0)) || fail "${read##*/} is not a whole bulletin of the log ($(stat -c %s "${read}") bytes)"
  ((version >= previous)) || fail "${read##*/} shows ${version} uploads from DOS after a read showed ${previous}"
  ((counts[version]++ > 0)) || seen=$((seen + 1))
  previous=${version} last=${version} reads=$((reads + 1))
done
cmp -s "${c}/READS/R0001.TXT" "${work}/versions/0" || fail "the first read, before any upload, is not the first bulletin"
((last == 5)) || fail "the last read, after all uploads were listed, shows ${last} of them"
echo "DOSBox: 5 uploads from DOS listed; ${reads} reads from a second DOSBox, each a whole bulletin," \
  "${seen} versions among them (reads of each: ${counts[*]})"
kill -TERM "${watch}"
status=0
wait "${watch}" || status=$?
((status == 0)) || fail "glimlist-refresh --watch ended with ${status} on SIGTERM"
