# Release files: tools/release.sh builds every one (the .deb and portable .tar.gz of x86-64
# and the cross targets, on the builds of steps 25 and 50, and the Windows .zip files) into
# release/ with SHA256SUMS. The native .deb, the x86-64 .tar.gz and the Windows .zip files
# are built once more from a copy of the clone in another folder, a little later, and must
# be the same bytes (diffoscope shows any difference). Then each portable archive is looked
# into (its members, a statically linked glimlist) and the end-to-end suite runs against its
# glimlist: x86-64 and i386 in a minimal Debian 11 root (glibc 2.31), each suite linked
# statically so that it runs there too; arm64, armhf and s390x under qemu-user, the suite
# with its sysroot given on qemu's command line, so that no QEMU_LD_PREFIX reaches glimlist.
set -euo pipefail
source .ci/lib.sh
need_packages "${GLIMLIST_BUILD_PACKAGES[@]}" "${GLIMLIST_CROSS_PACKAGES[@]}" libgtest-dev file groff-base zip \
  diffoscope-minimal mingw-w64 g++-mingw-w64-x86-64-posix wine wine64
export CMAKE_BUILD_PARALLEL_LEVEL="${JOBS}"

work=$(mktemp -d)
cleanup() { rm -rf "${work}"; }
trap cleanup EXIT
rm -rf release
timed bash tools/release.sh release

# The second build: the clone without its build folders, elsewhere and later.
sleep 2
mkdir "${work}/copy"
tar --exclude='./build*' --exclude=./release -cf - . | tar -xf - -C "${work}/copy"
# The native package and every Windows one (windows-package, and any other Windows target's).
mapfile -t twice < <(cmake --workflow --list-presets | sed -n 's/^  "\([^"]*\)".*/\1/p' |
                     grep -E '^package$|^windows(-[a-z0-9_]+)?-package$')
timed bash "${work}/copy/tools/release.sh" "${work}/again" "${twice[@]}"
same=0
for file in "${work}"/again/*; do
  name=${file##*/}
  [[ ${name} == SHA256SUMS ]] && continue
  if cmp -s "${file}" "release/${name}"; then
    same=$((same + 1))
  else
    echo "${name} differs between the two builds:"
    diffoscope --text - "release/${name}" "${file}" | head -n 200 || true
    exit 1
  fi
done
((same >= 3)) || { echo "the second build made only ${same} release files"; exit 1; }
echo "the same bytes from both builds: $(cd "${work}/again" && ls | grep -vx SHA256SUMS | tr '\n' ' ')"
rm -rf "${work}/copy" "${work}/again"

# Each portable archive: one folder holding the static glimlist, its manual and the texts.
declare -A machine=([x86_64]="x86-64" [i386]="Intel 80386" [arm64]="ARM aarch64" [armhf]="ARM, EABI5" [s390x]="IBM S/390")
for arch in x86_64 i386 arm64 armhf s390x; do
  archive=$(ls release/glimlist-*-linux-${arch}.tar.gz)
  top=$(basename "${archive}" .tar.gz)
  listing=$(tar -tzf "${archive}" | LC_ALL=C sort | tr '\n' ' ')
  expected="${top}/ ${top}/LICENSE ${top}/README.md ${top}/docs/ ${top}/docs/sample-bulletin.png ${top}/glimlist ${top}/glimlist.1 ${top}/glimlist.txt "
  [[ ${listing} == "${expected}" ]] || { echo "${archive} holds ${listing}"; exit 1; }
  mkdir -p "${work}/${arch}"
  tar -xzf "${archive}" -C "${work}/${arch}"
  program="${work}/${arch}/${top}/glimlist"
  kind=$(file -b "${program}")
  [[ ${kind} == *"${machine[${arch}]}"*"statically linked"* ]] || { echo "${archive}'s glimlist is ${kind}"; exit 1; }
  if readelf -lW "${program}" | grep -q 'program interpreter' || readelf -dW "${program}" | grep -q NEEDED; then
    echo "${archive}'s glimlist needs a dynamic loader or a shared library"; exit 1
  fi
  echo "${archive}: ${kind%%,*}, statically linked, with its manual, LICENSE and README.md"
done

# x86-64 and i386 in Debian 11: the root's own /dev and /proc, in a mount namespace of the
# run's own, which goes away with it.
declare -A build=([x86_64]=build [i386]=build-i386) preset=([x86_64]=default [i386]=i386)
for arch in x86_64 i386; do
  [[ -f ${build[${arch}]}/CMakeCache.txt ]] || timed cmake --preset "${preset[${arch}]}"
  timed cmake --build "${build[${arch}]}" --target e2e_tests_static
done
root="${work}/bullseye"
timed bash tools/debian-root.sh bullseye "${root}"
for arch in x86_64 i386; do
  mkdir -p "${root}/opt/${arch}"
  cp -r "${work}/${arch}"/glimlist-* "${build[${arch}]}/tests/e2e_tests_static" "${root}/opt/${arch}/"
  program=$(cd "${root}" && ls -d opt/${arch}/glimlist-*/glimlist)
  echo "--- ${arch}: the end-to-end suite in Debian $(cat "${root}/etc/debian_version")"
  timed unshare --mount --fork sh -c 'mount --rbind /dev "$1/dev" && mount -t proc proc "$1/proc" &&
    exec chroot "$1" env GLIMLIST_BIN="/$2" "/opt/$3/e2e_tests_static" --gtest_brief=1' sh "${root}" "${program}" "${arch}"
done

# arm64, armhf and s390x under qemu-user, the suites of step 25's cross builds.
declare -A qemu=([arm64]=qemu-aarch64 [armhf]=qemu-arm [s390x]=qemu-s390x)
declare -A triplet=([arm64]=aarch64-linux-gnu [armhf]=arm-linux-gnueabihf [s390x]=s390x-linux-gnu)
for arch in arm64 armhf s390x; do
  [[ -f build-${arch}/CMakeCache.txt ]] || timed cmake --preset "${arch}"
  timed cmake --build "build-${arch}" --target e2e_tests
  program=$(ls "${work}/${arch}"/glimlist-*/glimlist)
  echo "--- ${arch}: the end-to-end suite under ${qemu[${arch}]}"
  timed env -u QEMU_LD_PREFIX GLIMLIST_BIN="${program}" GLIMLIST_EMULATOR="$(command -v "${qemu[${arch}]}")" \
    "${qemu[${arch}]}" -L "/usr/${triplet[${arch}]}" "build-${arch}/tests/e2e_tests" --gtest_brief=1
done

echo "release files, in release/:"
cat release/SHA256SUMS
