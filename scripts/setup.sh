#!/usr/bin/env bash
# Installs what bidsift needs (Debian packages, a virtual environment with
# the Python build and test tools) and builds and installs the module into
# that environment. Safe to run again: it only does what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/debian_packages.sh

DEBIAN_PACKAGES=(pkg-config libpcre2-dev libicu-dev libgtest-dev libbenchmark-dev)
PYTHON_PACKAGES=(scikit-build-core cmake ninja pytest hypothesis regex)
# What the recipes under examples/ and their tests run on; bidsift itself
# needs none of them.
RECIPE_PACKAGES=(pyarrow pandas polars pyspark "dask[distributed]")
VENV=${BIDSIFT_VENV:-.venv}
PYTHON=${PYTHON:-python3}

# The compiler and venv may come from elsewhere (pyenv, a toolchain image);
# ask Debian for them only when they are not there at all.
command -v g++ >/dev/null 2>&1 || DEBIAN_PACKAGES+=(g++)
"$PYTHON" -c 'import venv, ensurepip' >/dev/null 2>&1 || DEBIAN_PACKAGES+=(python3-venv)
# Spark's recipe needs a Java runtime; one already there is used as it is.
command -v java >/dev/null 2>&1 || DEBIAN_PACKAGES+=(openjdk-17-jre-headless)
ensure_debian_packages "${DEBIAN_PACKAGES[@]}"

if [ ! -x "$VENV/bin/python" ]; then
  "$PYTHON" -m venv "$VENV"
fi
"$VENV/bin/python" -m pip install -q --upgrade pip >/dev/null
"$VENV/bin/python" -m pip install -q "${PYTHON_PACKAGES[@]}" "${RECIPE_PACKAGES[@]}"
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-2} \
  "$VENV/bin/python" -m pip install -q --no-build-isolation .
