#!/usr/bin/env bash
# Builds an empty ICU data library for the ICU found by pkg-config, into the
# given directory: the same library name, version and entry point as ICU's
# own data library, holding no data items.
#
# bidsift uses only ICU code whose tables are compiled into libicuuc itself
# (full case mapping, NFC, character properties), so ICU's locale, collation
# and conversion data (about 30 MB) would never be read. The wheels carry
# this library in its place (scripts/wheel/replace_icu_data.py).
#
#   bash scripts/wheel/icu_data.sh DIR
set -euo pipefail
out=${1:?usage: icu_data.sh DIR}
version=$(pkg-config --modversion icu-uc)   # such as 72.1
major=${version%%.*}
# The data package name ends in the byte order: l (little) or b (big endian).
order=l
[ "$(printf '\001\000' | od -An -tu2 | tr -d ' ')" = 1 ] || order=b
work="$out/work"
rm -rf "$out"
mkdir -p "$work"
: >"$work/items.lst"
pkgdata -q -m dll -p "icudt${major}${order}" -e "icudt${major}" -L icudata -r "$version" \
  -d "$out" -T "$work" "$work/items.lst" >/dev/null
rm -rf "$work"
ls "$out"/libicudata*
