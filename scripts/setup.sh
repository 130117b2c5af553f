#!/usr/bin/env bash
# Installs what bidsift needs and builds and installs the module into a
# virtual environment (.venv). Safe to run again: it only does what is
# missing, and the C++ build is incremental (build-py/).
#
#   bash scripts/setup.sh            # the module and every test, lint and benchmark tool
#   bash scripts/setup.sh --module   # only what building and running the module needs
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/debian_packages.sh
report_failures

MODULE_ONLY=0
[ "${1:-}" = "--module" ] && MODULE_ONLY=1
VENV=${BIDSIFT_VENV:-.venv}
PYTHON=${PYTHON:-python3}

# What building the module needs, and what the tests and benchmarks add.
DEBIAN_PACKAGES=(pkg-config libpcre2-dev libicu-dev)
PYTHON_PACKAGES=(scikit-build-core cmake ninja)
if ((!MODULE_ONLY)); then
  DEBIAN_PACKAGES+=(libgtest-dev libbenchmark-dev)
  # pytest and friends, and what the recipes under examples/ and their
  # tests run on (bidsift itself needs none of them).
  PYTHON_PACKAGES+=(pytest hypothesis regex pyarrow pandas polars pyspark "dask[distributed]")
  # Spark's recipe needs a Java runtime; one already there is used as it is.
  command -v java >/dev/null 2>&1 || DEBIAN_PACKAGES+=(openjdk-17-jre-headless)
fi

step() { echo "== $*"; }

# The compiler and venv may come from elsewhere (pyenv, a toolchain image);
# ask Debian for them only when they are not there at all.
command -v g++ >/dev/null 2>&1 || DEBIAN_PACKAGES+=(g++)
command -v "$PYTHON" >/dev/null 2>&1 || DEBIAN_PACKAGES+=(python3 python3-venv python3-dev)
if command -v "$PYTHON" >/dev/null 2>&1; then
  "$PYTHON" -c 'import venv, ensurepip' >/dev/null 2>&1 || DEBIAN_PACKAGES+=(python3-venv)
  # The module is compiled against the interpreter's headers.
  if ! "$PYTHON" -c 'import os, sysconfig
raise SystemExit(not os.path.exists(os.path.join(sysconfig.get_paths()["include"], "Python.h")))'; then
    case "$(command -v "$PYTHON")" in
      /usr/bin/*) DEBIAN_PACKAGES+=(python3-dev) ;;
      *)
        echo "$PYTHON has no C headers (Python.h); install its development files, or run" \
          "with PYTHON=/usr/bin/python3" >&2
        exit 1
        ;;
    esac
  fi
fi
step "Debian packages: ${DEBIAN_PACKAGES[*]}"
ensure_debian_packages "${DEBIAN_PACKAGES[@]}"

if [ ! -x "$VENV/bin/python" ]; then
  step "creating the virtual environment $VENV"
  "$PYTHON" -m venv "$VENV"
  "$VENV/bin/python" -m pip install -q --upgrade pip >/dev/null
fi
step "Python packages: ${PYTHON_PACKAGES[*]}"
"$VENV/bin/python" -m pip install -q "${PYTHON_PACKAGES[@]}"

step "building and installing bidsift and bidsift_batch into $VENV (the first build takes about half a minute)"
start=$SECONDS
mkdir -p build-py
log=build-py/install.log
# The compiler's progress lines ([done/total] file) are shown as they come;
# the whole log is kept, and shown in part when the build fails.
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-2} \
  "$VENV/bin/python" -m pip install -v --no-build-isolation -Cbuild-dir='build-py/{wheel_tag}' . \
  >"$log" 2>&1 </dev/null &
pid=$!
tail -n +1 -f "$log" --pid="$pid" 2>/dev/null | sed -nu 's|^ *\(\[[0-9]*/[0-9]*\] .*\)$|   \1|p'
if ! wait "$pid"; then
  tail -n 40 "$log"
  echo "building bidsift failed; the whole log is $log"
  exit 1
fi
step "bidsift installed in $((SECONDS - start)) s"
