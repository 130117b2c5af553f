# Sourced by the other scripts: `ensure_debian_packages p...` installs those
# of the named Debian packages that are not installed yet (apt-get update
# first), with sudo when not root. Does nothing when all are there, and says
# what is missing and how to get it when it cannot install it.
ensure_debian_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg >/dev/null 2>&1; then
    echo "missing packages: ${missing[*]} (Debian names). This system has no apt-get:" \
      "install their equivalents with its package manager (a C++20 compiler, pkg-config," \
      "and the PCRE2, ICU and Python development files) and run this again." >&2
    return 1
  fi
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "missing Debian packages: ${missing[*]}; install them as root" \
        "(apt-get install ${missing[*]}) and run this again." >&2
      return 1
    fi
    sudo="sudo"
  fi
  echo "installing Debian packages: ${missing[*]}"
  $sudo apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null || {
    echo "apt-get could not install: ${missing[*]}" >&2
    return 1
  }
}

# Sourced scripts call this once: under `set -e` a failing command ends the
# script, and this says which command it was and where, instead of ending
# silently.
report_failures() {
  set -E
  trap 'rc=$?; echo "$(basename "$0"): stopped at line $LINENO, exit status $rc: $BASH_COMMAND" >&2' ERR
}
