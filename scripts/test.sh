#!/usr/bin/env bash
# Runs every test and check, and exits non-zero on any failure:
#   1. the C++ suites (GoogleTest through ctest) and the Python suite (pytest);
#   2. formatting, lint and the type stub (scripts/lint.sh);
#   3. the C++ and Python suites again under sanitizers (scripts/sanitize.sh);
#   4. a short run of every fuzz target, 60 seconds each (scripts/fuzz.sh);
#   5. the Linux release files: the sdist and a repaired wheel for each of
#      CPython 3.10-3.13, each installed fresh and tested (scripts/wheel.sh).
# BIDSIFT_QUICK=1 stops after the first step.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/debian_packages.sh
report_failures
bash scripts/setup.sh
VENV=${BIDSIFT_VENV:-.venv}
export PATH="$PWD/$VENV/bin:$PATH"

echo "== C++ tests"
cmake -S . -B build/tests -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBIDSIFT_TESTS=ON \
  -DBIDSIFT_PYTHON=OFF >/dev/null
cmake --build build/tests
ctest --test-dir build/tests --output-on-failure -j "$(nproc)"

echo "== Python tests"
"$VENV/bin/python" -m pytest -q tests

[ "${BIDSIFT_QUICK:-0}" = 1 ] && exit 0

echo "== format, lint and types"
bash scripts/lint.sh
bash scripts/sanitize.sh
echo "== fuzzing"
bash scripts/fuzz.sh 60
echo "== wheels"
bash scripts/wheel.sh
echo "all tests passed"
