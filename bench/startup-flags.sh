#!/usr/bin/env bash
# The .deb's glimlist start-up under each build option Debian 12's toolchain offers, beside
# the static build's: glimlist is built as debian/rules builds it (CMake's build type None,
# the flags of dpkg-buildflags with hardening=+all), then once more with each option added,
# and each makes the sample host's bulletin (a run that is almost all start-up), timed by
# hyperfine one after the other: the fastest of RUNS runs each.
#
#   bash bench/startup-flags.sh [STATIC_BUILD_DIR] [RUNS]
#
# STATIC_BUILD_DIR (default build-pkg, the package preset's static build) holds glimlist and
# glimlist-sample-host. The options linking libstdc++ statically and without PIE are timed
# for comparison only: the first is a convenience copy of a library, the second gives up a
# hardening Debian asks for. Prints a table and exits 0 whatever the figures.
set -euo pipefail
static_build=$(cd "${1:-build-pkg}" && pwd)
runs=${2:-300}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
for tool in hyperfine dpkg-buildflags cmake; do
  command -v "${tool}" >/dev/null || { echo "bench/startup-flags.sh needs ${tool}" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/glimlist-flags.XXXXXX")
trap 'rm -rf "${work}"' EXIT

# name|compile flags added|link flags added (a name holds no comma: the table is read from
# hyperfine's CSV); "lazy" drops BIND_NOW from Debian's flags.
options=(
  "the .deb's flags||"
  "linker: -z pack-relative-relocs||-Wl,-z,pack-relative-relocs"
  "linker: --as-needed||-Wl,--as-needed"
  "-fno-plt|-fno-plt|"
  "hidden visibility|-fvisibility=hidden -fvisibility-inlines-hidden|"
  "linker: -O1||-Wl,-O1"
  "all five|-fno-plt -fvisibility=hidden -fvisibility-inlines-hidden|-Wl,-z,pack-relative-relocs -Wl,--as-needed -Wl,-O1"
  "lazy binding (no BIND_NOW)||"
  "-static-libstdc++ -static-libgcc (not allowed)||-static-libstdc++ -static-libgcc"
  "no PIE (not allowed)|-fno-pie|-no-pie"
)
flags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)
commands=()
i=0
for option in "${options[@]}"; do
  IFS='|' read -r name compile link <<<"${option}"
  (
    eval "${flags}"
    [[ ${name} == lazy* ]] && LDFLAGS=${LDFLAGS//-Wl,-z,now/}
    # CMake reads no CPPFLAGS: debhelper adds them to CXXFLAGS, and so does this.
    # shellcheck disable=SC2153  # CPPFLAGS comes from the eval above
    export CXXFLAGS="${CXXFLAGS} ${CPPFLAGS} ${compile}" LDFLAGS="${LDFLAGS} ${link}"
    cmake -S "${source_dir}" -B "${work}/build-${i}" -DCMAKE_BUILD_TYPE=None -DGLIMLIST_TESTS=OFF >/dev/null
    cmake --build "${work}/build-${i}" --target glimlist -j 4 >/dev/null
  )
  commands+=("--command-name=${name}" "${work}/build-${i}/glimlist 1 B${i}.TXT HEADER.ANS")
  i=$((i + 1))
done
commands+=("--command-name=the static build" "${static_build}/glimlist 1 STATIC.TXT HEADER.ANS")

"${static_build}/glimlist-sample-host" "${work}/host" >/dev/null
cd "${work}/host"
cp c/BBS/GEN/NEWHEAD.ANS HEADER.ANS
export SYSTEM='C:\BBS' GLIMLIST_DRIVE_C="${work}/host/c"
"${static_build}/glimlist" 1 STATIC.TXT HEADER.ANS >/dev/null
for ((k = 0; k < i; k++)); do
  "${work}/build-${k}/glimlist" 1 "B${k}.TXT" HEADER.ANS >/dev/null
  cmp -s "B${k}.TXT" STATIC.TXT || { echo "the build with ${options[k]%%|*} writes another bulletin" >&2; exit 1; }
done
echo "start-up on the sample host, fastest of ${runs} runs each ($(nproc) cores, load $(cut -d ' ' -f 1 /proc/loadavg)):"
hyperfine -N --style none --warmup 30 --runs "${runs}" --export-csv times.csv "${commands[@]}" >/dev/null 2>hyperfine.err ||
  { cat hyperfine.err >&2; exit 1; }
# The table: each build's fastest run and its ratio to the static build's.
awk -F, 'NR > 1 { name[NR] = $1; min[NR] = $7; last = NR }
  END {
    print "| glimlist built with | fastest | × static |"
    print "|---|---|---|"
    for (r = 2; r <= last; r++) printf "| %s | %.3f ms | %.2f |\n", name[r], min[r] * 1000, min[r] / min[last]
  }' times.csv
