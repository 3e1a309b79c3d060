# Cross builds with Debian's cross toolchains (cmake/linux-<arch>.cmake): every unit and
# end-to-end suite for armhf (32-bit) and s390x (big-endian) under qemu-user; arm64 and i386
# built and smoke-run, i386 with the large-file cases (the native suites of steps 10 and 11
# hold them too); a .deb for each, looked into with dpkg-deb, and its portable .tar.gz
# (step 55 looks into those and runs the end-to-end suite on their glimlist).
set -euo pipefail
source .ci/lib.sh
need_packages "${GLIMLIST_BUILD_PACKAGES[@]}" "${GLIMLIST_CROSS_PACKAGES[@]}" libgtest-dev file groff-base
export CMAKE_BUILD_PARALLEL_LEVEL="${JOBS}"

# With no network (unshare -n): no configure, build or test step may fetch anything.
for arch in armhf s390x; do
  timed unshare -n cmake --workflow --preset "${arch}"
done

# The smoke run: glimlist on a whole host, and glimview's unit tests.
for arch in arm64 i386; do
  cases='^SmokeTest\.|^Glimview'
  [[ ${arch} == i386 ]] && cases+='|^LargeFileRun\.'
  timed cmake --preset "${arch}"
  timed cmake --build --preset "${arch}" -j "${JOBS}" --target glimlist e2e_tests glimview_tests
  timed ctest --preset "${arch}" -j "${JOBS}" -R "${cases}" --no-tests=error
done

# Each cross target's .deb: its name, Architecture, a libc6 dependency and the target's
# programs, which file(1) must call the target's machine (tools/targets.tsv).
mapfile -t targets < <(cross_targets)
unpacked=$(mktemp -d)
trap 'rm -rf "${unpacked}"' EXIT
for arch in "${targets[@]}"; do
  machine=$(target_column "${arch}" 5)
  timed cmake --workflow --preset "package-${arch}"
  deb=$(ls build-pkg-"${arch}"/glimlist_*_"${arch}".deb)
  [[ $(dpkg-deb --field "${deb}" Architecture) == "${arch}" ]] || { echo "${deb} is not for ${arch}"; exit 1; }
  depends=$(dpkg-deb --field "${deb}" Depends)
  [[ ${depends} =~ (^|, )libc6\ \(\>=\ 2\.[0-9]+\) ]] || { echo "${deb} depends on '${depends}'"; exit 1; }
  listing=$(dpkg-deb --contents "${deb}")
  for member in usr/bin/glimlist usr/bin/glimview usr/share/man/man1/glimlist.1.gz; do
    grep -q "\./${member}\$" <<<"${listing}" || { echo "${deb} lacks ${member}"; exit 1; }
  done
  # Unpacked first: file(1) reads only the first MiB of a pipe.
  rm -rf "${unpacked}" && mkdir "${unpacked}"
  dpkg-deb --extract "${deb}" "${unpacked}"
  for program in glimlist glimview; do
    kind=$(file -b "${unpacked}/usr/bin/${program}")
    [[ ${kind} == *"${machine}"* ]] || { echo "${program} in ${deb} is ${kind}"; exit 1; }
  done
  echo "${deb}: Architecture ${arch}, Depends ${depends}"
done
