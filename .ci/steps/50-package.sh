# Packages: the .deb is built, installed with dpkg -i and tried (glimlist, glimview, man
# glimlist) and removed again; the Windows .zip is built and looked into when the mingw-w64
# toolchain is there.
set -euo pipefail
source .ci/lib.sh
need_packages cmake g++ make dpkg-dev file gzip groff-base man-db unzip libansilove-dev
# The man pages render cleanly and keep up with the program's failure sites and messages.
bash man/check-man-pages.sh man src
cmake --workflow --preset package

deb=$(ls build-pkg/glimlist_*.deb)
depends=$(dpkg-deb --field "${deb}" Depends)
[[ ${depends} == *libc6* ]] || { echo "no shared-library dependencies in ${deb}: '${depends}'"; exit 1; }
[[ ${depends} == *libansilove1* ]] || { echo "glimview --png's libansilove is not among the dependencies of ${deb}: '${depends}'"; exit 1; }
[[ $(dpkg-deb --field "${deb}" Section) == utils ]] || { echo "${deb} is not in section utils"; exit 1; }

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
echo "the .deb installs; glimlist, glimview and man glimlist work"

if command -v x86_64-w64-mingw32-g++-posix >/dev/null && cmake --list-presets=package | grep -q '"windows-package"'; then
  cmake --workflow --preset windows-package
  zip=$(ls build-windows/glimlist-*-windows-x86_64.zip)
  listing=$(unzip -Z1 "${zip}")
  for member in bin/glimlist.exe bin/glimview.exe glimlist.txt README.md; do
    grep -q "/${member}\$" <<<"${listing}" || { echo "${zip} lacks ${member}"; exit 1; }
  done
  kind=$(unzip -p "${zip}" '*/bin/glimlist.exe' | file -)
  [[ ${kind} == *"PE32+ executable (console) x86-64"* ]] || { echo "glimlist.exe is ${kind}"; exit 1; }
  echo "the Windows .zip holds glimlist.exe, glimview.exe and the manual"
else
  echo "no mingw-w64 toolchain or windows-package preset: the Windows .zip is not built here"
fi
