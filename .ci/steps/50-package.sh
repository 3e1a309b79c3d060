# Packages: the .deb is built, installed with dpkg -i and tried (glimlist, glimview, man
# glimlist) and removed again; the Windows .zip is built and looked into when the mingw-w64
# toolchain is there.
set -euo pipefail
source .ci/lib.sh
need_packages cmake g++ make dpkg-dev file gzip groff-base man-db unzip zip libansilove-dev lintian systemd
# The man pages render cleanly and keep up with the program's failure sites and messages.
bash man/check-man-pages.sh man src
cmake --workflow --preset package

deb=$(ls build-pkg/glimlist_*.deb)
depends=$(dpkg-deb --field "${deb}" Depends)
[[ ${depends} == *libc6* ]] || { echo "no shared-library dependencies in ${deb}: '${depends}'"; exit 1; }
[[ ${depends} == *libansilove1* ]] || { echo "glimview --png's libansilove is not among the dependencies of ${deb}: '${depends}'"; exit 1; }
[[ $(dpkg-deb --field "${deb}" Section) == utils ]] || { echo "${deb} is not in section utils"; exit 1; }
# Debian's own shared C++ runtime, and the C library the code needs: 2.34 at most on Debian
# 12 (__libc_start_main), whatever a static libstdc++ or libgcc would have asked for.
for program in build-pkg/glimlist build-pkg/glimview/glimview; do
  objdump -p "${program}" | grep -q 'NEEDED *libstdc++\.so\.6' || { echo "${program} has no shared libstdc++"; exit 1; }
done
libc=$(sed -n 's/.*libc6 (>= \([0-9.]*\)).*/\1/p' <<<"${depends}")
asked=$(objdump -T build-pkg/glimlist build-pkg/glimview/glimview | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -n 1)
[[ ${libc} == "${asked}" ]] || { echo "${deb} wants libc6 ${libc}, its programs ask for GLIBC_${asked}"; exit 1; }
if [[ $(cut -d . -f 1 /etc/debian_version) == 12 ]]; then
  dpkg --compare-versions "${libc}" le 2.34 || { echo "${deb} wants libc6 (>= ${libc}), more than 2.34"; exit 1; }
fi

# Debian's checks: no error, no warning and no informational tag but these, accepted:
# - typo-in-manual-page: glimlist(1) quotes the program's message "SYSTEM enviroment not
#   set!" exactly as the host spells it;
# - binary-has-unneeded-section: .comment holds the compiler's name and version, which GCC
#   writes into every object, the C start-up files' too; some 40 bytes that do no harm;
# - hardening-no-fortify-functions: glimview is built fortified, but its C library calls
#   copy into buffers whose size the compiler cannot know, so none can be checked.
lintian --fail-on error,warning,info --display-info \
  --suppress-tags typo-in-manual-page,binary-has-unneeded-section,hardening-no-fortify-functions "${deb}"
version=$(dpkg-deb --field "${deb}" Version)
changelog=$(dpkg-deb --fsys-tarfile "${deb}" | tar -xOf - ./usr/share/doc/glimlist/changelog.gz | gzip -dc | head -n 1)
[[ ${changelog} == "glimlist (${version}) "* ]] || { echo "the changelog's last entry is not ${version}: ${changelog}"; exit 1; }

# Some minimal systems keep dpkg from installing man pages; these ones are the point.
dpkg --path-include='/usr/share/man/man1/glim*' -i "${deb}"
trap 'dpkg -r glimlist >/dev/null' EXIT

for program in glimlist glimview; do
  [[ $(command -v "${program}") == "/usr/bin/${program}" ]] || { echo "${program} is not installed in /usr/bin"; exit 1; }
done
out=$(glimlist) || { echo "glimlist without words ended with $?"; exit 1; }
[[ ${out} == *"* Syntax: Glimlist.Exe <Node> <Outfile> <Headerfile>"* ]] || { echo "glimlist said: ${out}"; exit 1; }

# The installed programs on the sample host: a bulletin, shown with its box characters.
host=$(mktemp -d)
build-pkg/glimlist-samplehost "${host}"
(cd "${host}" && SYSTEM='C:\BBS' GLIMLIST_DRIVE_C="${host}/c" glimlist 1 BULLETIN.TXT HEADER.ANS)
shown=$(glimview --plain "${host}/BULLETIN.TXT")
glimview --png "${host}/BULLETIN.TXT" >"${host}/bulletin.png"
signature=$(head -c 4 "${host}/bulletin.png" | od -An -tx1 | tr -d ' \n')
rm -rf "${host}"
[[ ${shown} == *"╔"*"Today Stats"* ]] || { echo "glimview showed: ${shown}"; exit 1; }
[[ ${signature} == 89504e47 ]] || { echo "glimview --png wrote no PNG: ${signature}"; exit 1; }

[[ $(man -w glimlist) == /usr/share/man/man1/glimlist.1.gz ]]
for page in glimlist glimview; do
  warnings=$(MANWIDTH=80 man --warnings "${page}" 2>&1 >/dev/null)
  [[ -z ${warnings} ]] || { echo "man ${page} warns: ${warnings}"; exit 1; }
done
MANWIDTH=80 man glimlist | grep -q '^EXIT STATUS' || { echo "man glimlist shows no EXIT STATUS"; exit 1; }
nm -D /usr/bin/glimlist | grep -q '_chk@' || { echo "/usr/bin/glimlist calls no fortified C library function"; exit 1; }

# The systemd units: they load and name an installed program and man page, the package
# enables none, and the service's sandbox is scored (offline: no running systemd needed),
# as shipped and with the drop-in naming the owner of the host's files.
units=(/usr/lib/systemd/system/glimlist@.service /usr/lib/systemd/system/glimlist@.path /usr/lib/systemd/system/glimlist@.timer)
systemd-analyze verify "${units[@]}"
for unit in glimlist@1.service glimlist@1.path glimlist@1.timer; do
  state=$(systemctl --root=/ is-enabled "${unit}" 2>&1 || true)
  [[ ${state} != enabled* ]] || { echo "the package enabled ${unit}"; exit 1; }
done
scored=$(mktemp -d)
sed '/^\[Service\]/a User=bbs' "${units[0]}" >"${scored}/glimlist@.service"
echo "systemd-analyze security, as shipped: $(systemd-analyze security --offline=true "${units[0]}" | tail -n 1)"
echo "and with User=bbs: $(systemd-analyze security --offline=true "${scored}/glimlist@.service" | tail -n 1)"
rm -rf "${scored}"
# And run under a real systemd, in a container of a minimal Debian.
bash dist/systemd/check-units.sh "${deb}" build-pkg/glimlist-samplehost build-pkg/bench/glimlist-benchhost
echo "the .deb installs; glimlist, glimview and man glimlist work"

if command -v x86_64-w64-mingw32-g++-posix >/dev/null && cmake --list-presets=package | grep -q '"windows-package"'; then
  cmake --workflow --preset windows-package
  zip=$(ls build-windows/glimlist-*-windows-x86_64.zip)
    zip_holds_its_files "${zip}"
  kind=$(unzip -p "${zip}" '*/bin/glimlist.exe' | file -)
  [[ ${kind} == *"PE32+ executable (console) x86-64"* ]] || { echo "glimlist.exe is ${kind}"; exit 1; }
  echo "the Windows .zip holds glimlist.exe, glimview.exe and the manual"
else
  echo "no mingw-w64 toolchain or windows-package preset: the Windows .zip is not built here"
fi
