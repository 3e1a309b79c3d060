#!/usr/bin/env bash
# tools/release.sh on a machine that lacks some packages: it names each part that misses
# something, with what it misses, and no other part; the apt-get line holds each package
# once; nothing is built (OUTDIR is not made). dpkg-query is a stand-in that says every
# package is installed but the case's. Skips (77) off Debian or outside a git checkout.
#
#   release_needs_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
command -v dpkg >/dev/null || { echo "not a Debian system"; exit 77; }
git -C "${source_dir}" rev-parse HEAD >/dev/null 2>&1 || { echo "${source_dir} is no git checkout"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT
mkdir "${work}/bin"
cat >"${work}/bin/dpkg-query" <<'SHIM'
#!/usr/bin/env bash
# Every package is installed but those of GLIMLIST_TEST_MISSING (its name is the last word).
name=${*: -1}
[[ " ${GLIMLIST_TEST_MISSING} " != *" ${name%%:*} "* ]] || exit 1
echo installed
SHIM
chmod +x "${work}/bin/dpkg-query"

status=0
fail() { echo "FAIL: $*"; status=1; }
# Each case: the packages missing | the parts asked for | the exit status | the lines the
# report must hold, separated by "^" | a text it must not hold.
while IFS='|' read -r missing parts code wanted unwanted; do
  [[ -n ${missing} && ${missing} != \#* ]] || continue
  got=0
  # shellcheck disable=SC2086  # the parts are words
  said=$(PATH="${work}/bin:${PATH}" GLIMLIST_TEST_MISSING="${missing}" \
    bash "${source_dir}/tools/release.sh" "${work}/out" ${parts} 2>&1) || got=$?
  [[ ${got} == "${code}" ]] || fail "missing ${missing}, parts ${parts}: ended with ${got}, not ${code}: ${said}"
  IFS='^' read -ra lines <<<"${wanted}"
  for line in "${lines[@]}"; do
    grep -qxF -- "${line}" <<<"${said}" || fail "missing ${missing}, parts ${parts}: no line '${line}' in: ${said}"
  done
  [[ -z ${unwanted} || ${said} != *"${unwanted}"* ]] || fail "missing ${missing}, parts ${parts}: says '${unwanted}': ${said}"
  [[ ! -e ${work}/out ]] || fail "missing ${missing}, parts ${parts}: made ${work}/out"
  rm -rf "${work}/out"
done <<'CASES'
g++-aarch64-linux-gnu|source package package-arm64|1|tools/release.sh cannot make 1 of its 3 parts on this machine; each needs:^  package-arm64: g++-aarch64-linux-gnu^  (apt-get install --no-install-recommends g++-aarch64-linux-gnu)|  package:
zip g++-mingw-w64-i686-posix|windows-package source windows-x86-package|1|tools/release.sh cannot make 2 of its 3 parts on this machine; each needs:^  windows-package: zip^  windows-x86-package: zip, g++-mingw-w64-i686-posix^  (apt-get install --no-install-recommends zip g++-mingw-w64-i686-posix)|source:
gzip|source sums|1|  source: gzip|sums:
zip|deb-sparc windows-package|2|no such part: deb-sparc (cmake/targets.tsv has no sparc)|cannot make
CASES
((status == 0)) && echo "tools/release.sh names the parts that lack something, and only those"
exit "${status}"
