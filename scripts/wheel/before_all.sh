#!/usr/bin/env bash
# cibuildwheel's before-all step, run once in each build image (manylinux,
# musllinux) or on the macOS runner: installs PCRE2 and ICU, ICU's tools
# included, from the image's package manager, and builds the empty ICU data
# library into build/icu-data for scripts/wheel/repair.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
if command -v dnf >/dev/null 2>&1; then
  # manylinux_2_28 (AlmaLinux 8): pkgdata and icupkg are in the icu package.
  dnf install -y pcre2-devel libicu-devel icu pkgconf-pkg-config
elif command -v apk >/dev/null 2>&1; then
  # musllinux_1_2 (Alpine).
  apk add --no-cache pcre2-dev icu-dev icu pkgconf
elif command -v brew >/dev/null 2>&1; then
  # macOS: ICU is keg-only; pyproject.toml points pkg-config at it for the build.
  brew install pcre2 icu4c pkgconf
  icu=$(brew --prefix icu4c)
  export PATH="$icu/bin:$icu/sbin:$PATH"
  export PKG_CONFIG_PATH="$icu/lib/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
else
  echo "before_all.sh: no known package manager" >&2
  exit 1
fi
bash scripts/wheel/icu_data.sh build/icu-data
