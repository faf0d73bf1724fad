# Sourced by .ci/run and tools/demo.sh: install_packages <use>... installs the lines of
# tools/packages.txt with one of those uses that are missing (as root; otherwise it says which).
install_packages() {
  local list=$(dirname "${BASH_SOURCE[0]}")/packages.txt
  local wanted=() missing=() p use
  while read -r p use _; do
    case "$p" in ''|'#'*) continue ;; esac
    for u in "$@"; do [ "$use" = "$u" ] && wanted+=("$p"); done
  done < "$list"
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  if [ "$(id -u)" != 0 ]; then
    echo "These packages are needed first: ${missing[*]} (install them as root)." >&2
    return 1
  fi
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
