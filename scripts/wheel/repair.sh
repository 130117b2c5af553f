#!/usr/bin/env bash
# Repairs a freshly built wheel for distribution: bundles the shared
# libraries it needs (PCRE2, ICU) with auditwheel on Linux or delocate on
# macOS, then puts the empty ICU data library (icu_data.sh) in place of
# ICU's 30 MB of data. Used by cibuildwheel and by scripts/wheel.sh.
#
#   bash scripts/wheel/repair.sh WHEEL DEST_DIR ICU_DATA_DIR [DELOCATE_ARCHS]
set -euo pipefail
wheel=$1 dest=$2 icu_data=$3
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
case "$(uname -s)" in
  Linux) auditwheel repair -w "$tmp" "$wheel" ;;
  Darwin) delocate-wheel --require-archs "${4:-$(uname -m)}" -w "$tmp" -v "$wheel" ;;
  *) echo "repair.sh: unsupported system $(uname -s)" >&2; exit 1 ;;
esac
mkdir -p "$dest"
for w in "$tmp"/*.whl; do
  python "$here/replace_icu_data.py" "$w" "$icu_data"
  mv "$w" "$dest/"
done
