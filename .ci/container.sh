# Minimal Debian roots for the checks of the .deb, sourced: boot_container ROOT SUITE
# [PACKAGE,...] boots one under a real systemd, in_container COMMAND... runs in it and
# stop_container powers it off; in_root ROOT COMMAND... runs in a root that is not booted,
# and with_root_mounts ROOT COMMAND... runs a command here that chroots into one itself.
# As root; this machine need not run systemd. cached_root keeps a copy of a root that was
# slow to make; journal_cursor and journal_since read a journal from a point on.
# shellcheck shell=bash

# Fills ROOT (made if need be) from the copy named KEY that GLIMLIST_ROOT_CACHE
# (/var/cache/glimlist-roots) holds when it is less than a day old; else runs the command,
# which makes the root in ROOT, and keeps a copy of what it made under KEY. CI makes a dozen
# roots of three releases, and unpacking a copy takes seconds where debootstrap takes a minute.
# ROOT_FROM_COPY names the copy used, or is empty. Usage: cached_root ROOT KEY COMMAND...
# shellcheck disable=SC2034  # ROOT_FROM_COPY is the caller's
cached_root() {
  local root=$1 cached=${GLIMLIST_ROOT_CACHE:-/var/cache/glimlist-roots}/$2.tar
  shift 2
  mkdir -p "${root}"
  ROOT_FROM_COPY=
  if [[ -n $(find "${cached}" -mmin -1440 2>/dev/null) ]] && tar -xpf "${cached}" -C "${root}"; then
    ROOT_FROM_COPY=${cached}
    return 0
  fi
  "$@" || return
  # The copy is written beside its name and renamed, so a root made at the same time never
  # unpacks half of one; a machine without room for it just makes the next root afresh.
  if mkdir -p "${cached%/*}" 2>/dev/null && tar -cpf "${cached}.$$" -C "${root}" . 2>/dev/null; then
    mv "${cached}.$$" "${cached}"
  else
    rm -f "${cached}.$$"
  fi
}

# Prints a cursor of the journal, from which journal_since reads: the booted container's when
# there is one, else this system's (as in a script that runs in the container, which is given
# these functions with "$(declare -f journal_cursor journal_since)").
journal_cursor() {
  ${CONTAINER_PID1:+in_container} journalctl --show-cursor -n 0 -q | sed -n 's/^-- cursor: //p'
}

# Prints the journal of the unit (a pattern: 'glimlist@*') since the cursor, once journald
# has written all it was given. Usage: journal_since CURSOR UNIT
journal_since() {
  ${CONTAINER_PID1:+in_container} journalctl --sync
  ${CONTAINER_PID1:+in_container} journalctl -q --after-cursor="$1" -u "$2" --no-pager -o cat
}

# Starts systemd-nspawn booting ROOT in the background (CONTAINER_NSPAWN, its console in
# ROOT/root/console.log), in cgroups of its own (CONTAINER_CGROUPS): with no unit of its own,
# each container's systemd puts its units under the cgroup it starts in, and two booted side
# by side from one cgroup would share each unit's cgroup and kill each other's services
# (exit 219/CGROUP). No machine registration: this machine need not run systemd.
start_nspawn() {
  local root=$1 name _ hierarchy path mounted
  name=glimlist-container-$$-${RANDOM}
  CONTAINER_CGROUPS=()
  # The hierarchies a systemd tracks its units by: name=systemd (cgroup v1 and hybrid) and
  # the unified one (v2: /sys/fs/cgroup itself, or hybrid's /sys/fs/cgroup/unified).
  while IFS=: read -r _ hierarchy path; do
    case ${hierarchy} in
      name=systemd) mounted=/sys/fs/cgroup/systemd ;;
      '') mounted=/sys/fs/cgroup; [[ ! -d /sys/fs/cgroup/unified ]] || mounted=/sys/fs/cgroup/unified ;;
      *) continue ;;
    esac
    mkdir "${mounted}${path%/}/${name}" 2>/dev/null && CONTAINER_CGROUPS+=("${mounted}${path%/}/${name}")
  done </proc/self/cgroup
  (
    for path in "${CONTAINER_CGROUPS[@]}"; do echo "${BASHPID}" >"${path}/cgroup.procs" || true; done
    exec systemd-nspawn -q --keep-unit --register=no -D "${root}" -b </dev/null >"${root}/root/console.log" 2>&1
  ) &
  CONTAINER_NSPAWN=$!
}

# Removes the cgroups of start_nspawn once its container has ended (the container's systemd
# leaves its own below them).
remove_cgroups() {
  local path
  for path in "${CONTAINER_CGROUPS[@]}"; do
    find "${path}" -depth -type d -exec rmdir {} + 2>/dev/null || true
  done
  CONTAINER_CGROUPS=()
}

# Makes ROOT a minimal Debian SUITE (bookworm, trixie) with systemd and the given packages,
# boots it with systemd-nspawn and returns once its systemd has started its units.
boot_container() {
  local root=$1 suite=$2 extra=${3:-}
  "$(dirname "${BASH_SOURCE[0]}")/debian-root.sh" "${suite}" "${root}" "systemd,systemd-sysv${extra:+,${extra}}"
  CONTAINER_ROOT=${root}
  start_nspawn "${root}"
  CONTAINER_PID1=
  local _
  for _ in $(seq 300); do
    CONTAINER_PID1=$(pgrep -P "${CONTAINER_NSPAWN}" -x systemd || true)
    [[ -n ${CONTAINER_PID1} ]] && break
    sleep 0.1
  done
  [[ -n ${CONTAINER_PID1} ]] || { echo "the container did not start"; cat "${root}/root/console.log"; return 1; }
  # systemctl answers only once systemd's private socket is there, seconds later on a busy machine.
  for _ in $(seq 600); do
    in_container test -S /run/systemd/private 2>/dev/null && break
    sleep 0.1
  done
  local state
  state=$(in_container timeout 60 systemctl is-system-running --wait || true)
  [[ ${state} == running || ${state} == degraded ]] ||
    { echo "the container's systemd is '${state}':"; tail -n 30 "${root}/root/console.log"; return 1; }
}

# Runs the command in the booted container, with a plain environment and root's PATH there.
in_container() {
  nsenter -t "${CONTAINER_PID1}" -a env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

# Powers the container off (or ends it) and removes its root.
stop_container() {
  if [[ -n ${CONTAINER_NSPAWN:-} ]] && kill -0 "${CONTAINER_NSPAWN}" 2>/dev/null; then
    kill -s SIGRTMIN+4 "${CONTAINER_PID1}" 2>/dev/null || true  # systemd powers off on it
    local _
    for _ in $(seq 300); do
      kill -0 "${CONTAINER_NSPAWN}" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "${CONTAINER_NSPAWN}" 2>/dev/null || true
    wait "${CONTAINER_NSPAWN}" 2>/dev/null || true
  fi
  remove_cgroups
  [[ -z ${CONTAINER_ROOT:-} ]] || rm -rf "${CONTAINER_ROOT}"
}

# Runs the command on this machine with this machine's /dev and a /proc of its own mounted in
# ROOT, in a mount namespace that goes away with the command: what a chroot into ROOT needs,
# for in_root and for a tool that chroots into ROOT itself (autopkgtest). As root.
with_root_mounts() {
  # shellcheck disable=SC2016  # expanded by the inner sh
  unshare --mount --fork sh -c 'mount --rbind /dev "$1/dev" && mount -t proc proc "$1/proc" && shift && exec "$@"' sh "$@"
}

# Runs the command in ROOT without booting it: chroot with a plain environment, its mounts
# those of with_root_mounts. As root.
in_root() {
  local root=$1
  shift
  with_root_mounts "${root}" chroot "${root}" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}
