# shellcheck shell=bash
# Shared by the CI steps: the package lists and need_packages, which installs the missing ones.
# shellcheck disable=SC1091 # sourced from the tree's top, where CI runs
source tools/packages.sh
JOBS=${JOBS:-$(nproc)}  # a shared machine may ask for fewer

# Runs the command and says how long it took.
timed() {
  local start=${SECONDS}
  "$@"
  echo "--- $* took $((SECONDS - start)) s"
}

# Fails unless the Windows .zip holds the programs, the batch file and the manual, the README
# with its picture, the licence and docs/windows.md.
zip_holds_its_files() {
  local zip=$1 listing member
  listing=$(unzip -Z1 "${zip}")
  for member in bin/glimlist.exe bin/glimview.exe bin/glimlist-refresh.exe glimlist.txt glimlist-refresh.txt README.md LICENSE \
                docs/windows.md docs/sample-bulletin.png; do
    grep -q "/${member}\$" <<<"${listing}" || { echo "${zip} lacks ${member}"; return 1; }
  done
}
