# Shared by the CI steps: the package lists and need_packages, which installs the missing ones.
source tools/packages.sh
JOBS=${JOBS:-$(nproc)}  # a shared machine may ask for fewer
