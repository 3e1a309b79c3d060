# Release files: tools/release.sh makes all 13 (the source .tar.gz, the .deb of x86-64 and of
# each cross target, each target's portable .tar.gz, the Windows .zip files) into release/
# with SHA256SUMS, each once: the x86-64 .deb of this commit that step 50 made there is kept.
# For the byte check, the source, the x86-64 .deb, the x86-64 .tar.gz and the x86-64 Windows
# .zip are built once more, later and in another folder, and must be the same bytes
# (diffoscope shows any difference); each stands for its kind, made by the same rules. Each
# cross .deb is for its architecture with glimview --png; each Windows .zip is looked into
# (its members, programs that start on Windows 7 and later: .ci/check-pe.sh), and the x86-64
# one's README block runs under Wine; each portable archive (its members, four statically
# linked programs), its README's Trying it and this machine's end-to-end suite run against
# its programs: this machine's and i386 in a minimal Debian 11 root (glibc 2.31), the suite
# linked statically so that it runs there too; the others under qemu-user, with no
# QEMU_LD_PREFIX. The suite builds in a folder of this step's own, build-release.
# shellcheck shell=bash
set -euo pipefail
source .ci/lib.sh
source .ci/container.sh
mapfile -t cross < <(glimlist_cross_architectures)
need_build_deps
# A target whose libraries cannot be installed beside this machine's has its .deb built by
# tools/release.sh in a root of this machine's release (s390x on Debian 12).
for arch in "${cross[@]}"; do
  need_build_deps "${arch}" || echo "the build dependencies for ${arch} do not install beside this machine's"
done
need_packages "${GLIMLIST_BUILD_PACKAGES[@]}" "${GLIMLIST_CROSS_PACKAGES[@]}" libgtest-dev file zip unzip \
  diffoscope-minimal mingw-w64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 wine32:i386 debootstrap
export CMAKE_BUILD_PARALLEL_LEVEL="${JOBS}"
# The .debs without their tests, which step 60's Debian 12 root runs in dh_auto_test: the
# same files.
export DEB_BUILD_OPTIONS=nocheck

work=$(mktemp -d)
cleanup() { rm -rf "${work}"; }
trap cleanup EXIT
release_folder_of_this_commit
timed bash tools/release.sh release

# The second build, in a temporary folder of its own as every build of tools/release.sh. The
# Windows .zip of x86-64 stands for both (the same cpack rules and the same mingw-w64), and
# this machine's .deb and archive for the other targets' (the same rules, other compilers).
twice=(source deb package windows-package)
timed bash tools/release.sh "${work}/again" "${twice[@]}"
same=0
compared=()
for file in "${work}"/again/*; do
  name=${file##*/}
  [[ ${name} == SHA256SUMS ]] && continue
  if cmp -s "${file}" "release/${name}"; then
    same=$((same + 1))
    compared+=("${name}")
  else
    echo "${name} differs between the two builds:"
    diffoscope --text "${work}/diff" "release/${name}" "${file}" || true
    head -n 200 "${work}/diff"
    exit 1
  fi
done
((same == ${#twice[@]})) || { echo "the second build made ${same} release files, not ${#twice[@]}"; exit 1; }
echo "the same bytes from both builds: ${compared[*]}"
rm -rf "${work}/again"

# Each .deb: its architecture, and a glimview that draws with libansilove (--png).
version=$(glimlist_version)
for arch in "$(dpkg --print-architecture)" "${cross[@]}"; do
  deb=release/glimlist_${version}_${arch}.deb
  [[ $(dpkg-deb --field "${deb}" Architecture) == "${arch}" ]] || { echo "${deb} is not for ${arch}"; exit 1; }
  [[ $(dpkg-deb --field "${deb}" Depends) == *libansilove1* ]] || { echo "${deb} does not depend on libansilove1"; exit 1; }
  depends=$(dpkg-deb --field "${deb}" Depends)
  [[ ${depends} =~ (^|, )libc6\ \(\>=\ 2\.[0-9]+\) ]] || { echo "${deb} depends on '${depends}'"; exit 1; }
  dpkg-deb -x "${deb}" "${work}/deb-${arch}"
  for member in usr/bin/glimlist usr/bin/glimview usr/share/man/man1/glimlist.1.gz; do
    [[ -f ${work}/deb-${arch}/${member} ]] || { echo "${deb} lacks ${member}"; exit 1; }
  done
  for program in glimlist glimview; do
    kind=$(file -b "${work}/deb-${arch}/usr/bin/${program}")
    [[ ${kind} == *"$(glimlist_target "${arch}" kind)"* ]] ||
      { echo "${program} in ${deb} is ${kind}"; exit 1; }
  done
  # glimview opens libansilove when --png asks for it and looks up its functions by name
  # (a build without --png names none of them).
  grep -qaF 'ansilove_ansi' "${work}/deb-${arch}/usr/bin/glimview" ||
    { echo "${deb}'s glimview has no --png (no libansilove)"; exit 1; }
  echo "${deb}: for ${arch}, its programs of that machine, glimview with --png; Depends ${depends}"
done

# Each Windows .zip: its members, and programs that start on Windows 7 and later.
zip_holds_its_files "release/glimlist-${version}-windows-x86_64.zip"
bash .ci/check-pe.sh x86_64 "release/glimlist-${version}-windows-x86_64.zip"
zip_holds_its_files "release/glimlist-${version}-windows-x86.zip"
bash .ci/check-pe.sh x86 "release/glimlist-${version}-windows-x86.zip"

# Each portable archive: one folder holding the four programs, each linked statically, their
# manuals as pages and as text, the licence and the README.
programs=(glimlist glimlist-refresh glimview glimlist-sample-host)
while IFS=$'\t' read -r arch name _ _ kind_of; do
  archive=release/glimlist-${version}-linux-${name}.tar.gz
  top=$(basename "${archive}" .tar.gz)
  members=$(tar -tzf "${archive}")
  listing=$(LC_ALL=C sort <<<"${members}" | tr '\n' ' ')
  expected="${top}/ ${top}/LICENSE ${top}/README.md ${top}/docs/ ${top}/docs/sample-bulletin.png"
  for program in "${programs[@]}"; do
    expected+=" ${top}/${program} ${top}/${program}.1 ${top}/${program}.txt"
  done
  expected=$(tr ' ' '\n' <<<"${expected}" | LC_ALL=C sort | tr '\n' ' ')
  [[ ${listing} == "${expected}" ]] || { echo "${archive} holds ${listing}, not ${expected}"; exit 1; }
  mkdir -p "${work}/${arch}"
  tar -xzf "${archive}" -C "${work}/${arch}"
  links_in_listing "$(<"${work}/${arch}/${top}/README.md")" "${members}" || { echo "in ${archive}"; exit 1; }
  for program in "${programs[@]}"; do
    file="${work}/${arch}/${top}/${program}"
    kind=$(file -b "${file}")
    [[ ${kind} == *"${kind_of}"*"statically linked"* ]] || { echo "${archive}'s ${program} is ${kind}"; exit 1; }
    if grep -qE 'program interpreter|NEEDED' <<<"$(readelf -lW -dW "${file}")"; then
      echo "${archive}'s ${program} needs a dynamic loader or a shared library"; exit 1
    fi
  done
  echo "${archive}: ${kind%%,*}, its four programs statically linked, with their manuals, LICENSE and README.md"
done < <(glimlist_targets)

# Each .zip's README block word for word under Wine, with the sample host maker of this
# machine's archive: the x86-64 one in step 20's Wine prefix, the 32-bit one in step 21's
# 32-bit prefix, when they are there (Wine's first start is slow).
for zip_arch in x86_64:build-windows x86:build-windows-x86; do
  prefix=
  [[ -d ${zip_arch#*:}/wineprefix/drive_c ]] && prefix=${PWD}/${zip_arch#*:}/wineprefix
  timed bash .ci/check-zip-readme.sh "release/glimlist-${version}-windows-${zip_arch%%:*}.zip" \
    "$(ls "${work}/$(dpkg --print-architecture)"/glimlist-*/glimlist-sample-host)" ${prefix:+"${prefix}"}
done

# One end-to-end suite, this machine's, linked statically so that it runs in Debian 11 too,
# against every archive's programs: this machine's and i386's (which x86-64 runs itself) in a
# Debian 11 root, with the root's own /dev and /proc in a mount namespace of the run's own;
# the others under qemu-user, which the suite starts each run of glimlist through. The five
# runs go at once, as ctest runs suites side by side: most of their time is waits (a log cut
# for 15 s, a 2 GiB file), and each case works in folders of its own.
timed cmake --preset release-suite
timed cmake --build --preset release-suite
suite=build-release/tests/e2e_tests
root="${work}/bullseye"
timed bash .ci/debian-root.sh bullseye "${root}"
cp "${suite}" "${root}/opt/"
runs=()
started=${SECONDS}
while IFS=$'\t' read -r arch _ _ qemu _; do
  if [[ ${qemu} == - || ${arch} == i386 ]]; then
    mkdir -p "${root}/opt/${arch}"
    cp -r "${work}/${arch}"/glimlist-* "${root}/opt/${arch}/"
    program=$(cd "${root}" && ls -d "opt/${arch}"/glimlist-*/glimlist)
    echo "the end-to-end suite in Debian $(cat "${root}/etc/debian_version")" >"${work}/suite-${arch}"
    in_root "${root}" env GLIMLIST_BIN="/${program}" /opt/e2e_tests --gtest_brief=1 >>"${work}/suite-${arch}" 2>&1 &
  else
    program=$(ls "${work}/${arch}"/glimlist-*/glimlist)
    echo "the end-to-end suite, its glimlist under ${qemu}" >"${work}/suite-${arch}"
    env -u QEMU_LD_PREFIX GLIMLIST_BIN="${program}" GLIMLIST_EMULATOR="$(command -v "${qemu}")" \
      "${suite}" --gtest_brief=1 >>"${work}/suite-${arch}" 2>&1 &
  fi
  runs+=("${arch}:$!")
done < <(glimlist_targets)
failed=0
for run in "${runs[@]}"; do
  status=0
  wait "${run#*:}" || status=$?
  echo "--- ${run%%:*}: $(cat "${work}/suite-${run%%:*}")"
  ((status == 0)) || { echo "--- ${run%%:*}: the end-to-end suite ended with ${status}"; failed=1; }
done
echo "--- the end-to-end suite against the five archives took $((SECONDS - started)) s"
((failed == 0)) || exit 1

# The README's Trying it, word for word: in the Debian 11 root for the archives this machine
# runs, under qemu-user here for the others.
while IFS=$'\t' read -r arch name _ qemu _; do
  archive=release/glimlist-${version}-linux-${name}.tar.gz
  if [[ ${qemu} == - || ${arch} == i386 ]]; then
    bash .ci/check-archive-readme.sh "${archive}" "${root}"
  else
    bash .ci/check-archive-readme.sh "${archive}" - "$(command -v "${qemu}")"
  fi
done < <(glimlist_targets)

echo "release files, in release/:"
cat release/SHA256SUMS
