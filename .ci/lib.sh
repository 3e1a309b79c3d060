# Shared by the CI steps: install Debian packages only when they are missing.
need_packages() {
  local missing=()
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    if [[ ! -f /tmp/.glimlist-apt-updated ]]; then
      apt-get update -qq && touch /tmp/.glimlist-apt-updated
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}
JOBS=$(nproc)
