# shellcheck shell=bash
# Shared by the CI steps: the package lists and need_packages, which installs the missing ones.
source .ci/packages.sh
JOBS=${JOBS:-$(nproc)}  # a shared machine may ask for fewer

# For steps 10, 11, 30 and 41, whose builds (build/, build-nogtest/, build-bench/, build-fiu/)
# compile the same sources with the same flags: ccache, its cache in the clone's build-ccache/,
# compiles each once a run. A step alone just fills it. Not for the .deb, the release files
# (whose second build must be one) or the Debian roots.
use_ccache() {
  need_packages ccache
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_DIR=${PWD}/build-ccache CCACHE_BASEDIR=${PWD} CCACHE_NOHASHDIR=true
}

# Empties release/ unless its files are of this commit (tools/release.sh names it in
# release/.commit): steps 50 and 55 make each release file once a run, into that folder.
release_folder_of_this_commit() {
  [[ $(cat release/.commit 2>/dev/null) == "$(git rev-parse HEAD)" ]] || rm -rf release
}

# Runs the command, says how long it took and ends with its status, also where set -e does
# not reach (timed CMD || ..., if timed CMD).
timed() {
  local start=${SECONDS} status=0
  "$@" || status=$?
  echo "--- $* took $((SECONDS - start)) s"
  return "${status}"
}

# Fails unless every relative link of a README (its text, the first argument) names a file of
# the archive it comes in (the second: the archive's members, one path a line, under its top
# folder): an archive's README points at nothing it leaves out.
links_in_listing() {
  local readme=$1 listing=$2 target
  while IFS= read -r target; do
    [[ -z ${target} || ${target} =~ ^[a-z]+: ]] && continue  # http:, https:, mailto:
    [[ $'\n'"${listing}"$'\n' == *"/${target}"$'\n'* ]] || { echo "the README links to ${target}, which is not in the archive"; return 1; }
  done < <(grep -oE '\]\([^)#]+' <<<"${readme}" | sed 's/^](//')
}

# Fails unless the Windows .zip holds the programs, the batch file and the manual, the README
# with its picture, the licence and docs/windows.md.
zip_holds_its_files() {
  local zip=$1 listing member
  listing=$(unzip -Z1 "${zip}")
  for member in bin/glimlist.exe bin/glimview.exe bin/glimlist-refresh.exe bin/glimlist-sample-host.exe glimlist.txt \
                glimlist-refresh.txt glimlist-sample-host.txt README.md LICENSE \
                docs/windows.md docs/sample-bulletin.png; do
    grep -q "/${member}\$" <<<"${listing}" || { echo "${zip} lacks ${member}"; return 1; }
  done
  links_in_listing "$(unzip -p "${zip}" '*/README.md')" "${listing}" || { echo "in ${zip}"; return 1; }
}
