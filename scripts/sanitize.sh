#!/usr/bin/env bash
# Runs the test suites under sanitizers:
#   1. every C++ test with AddressSanitizer and UBSan (build/asan, ctest);
#   2. every library entry point from many native threads at once under
#      ThreadSanitizer (build/tsan, fuzz/thread_race.cc);
#   3. the Python suite against a module built with AddressSanitizer and
#      UBSan (build/asan-py), the ASan runtime preloaded into the interpreter.
# Exits non-zero on any test failure or sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/debian_packages.sh
ROOT=$PWD
VENV=${BIDSIFT_VENV:-.venv}
[ -x "$VENV/bin/python" ] || bash scripts/setup.sh
export PATH="$ROOT/$VENV/bin:$PATH"
PYTHON="$ROOT/$VENV/bin/python"

# Reports fail the run; stacks are symbolised.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

echo "== C++ tests with ASan and UBSan"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBIDSIFT_SANITIZE=ON \
  -DBIDSIFT_TESTS=ON -DBIDSIFT_PYTHON=OFF >/dev/null
cmake --build build/asan
ctest --test-dir build/asan --output-on-failure -j "$(nproc)"

echo "== native threads under ThreadSanitizer"
ensure_debian_packages clang libclang-rt-14-dev
cmake -S fuzz -B build/tsan -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DBIDSIFT_FUZZ_SANITIZER=thread >/dev/null
cmake --build build/tsan
# The built-in texts and every seed document, 16 threads, 5 rounds.
build/tsan/thread_race 16 5 fuzz/corpus/routed_parse/*

echo "== Python tests against the ASan module"
cmake -S . -B build/asan-py -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBIDSIFT_SANITIZE=ON \
  -DBIDSIFT_TESTS=OFF -DBIDSIFT_PYTHON=ON -DPython_EXECUTABLE="$PYTHON" >/dev/null
cmake --build build/asan-py --target bidsift bidsift_batch
MODULE_DIR=$(dirname "$(find "$ROOT/build/asan-py" -name 'bidsift.*.so' | head -1)")
# bidsift_batch is a package: the directory that holds it goes on the path.
BATCH_DIR=$(dirname "$(dirname "$(find "$ROOT/build/asan-py" -path '*/bidsift_batch/_native.*.so' | head -1)")")
LIBASAN=$("${CXX:-c++}" -print-file-name=libasan.so)
# The C++ runtime is preloaded after the sanitizer's, so that its
# interceptor of __cxa_throw finds the real one at start-up (the interpreter
# itself does not load libstdc++): without it the first exception the
# module throws aborts the process.
LIBSTDCXX=$("${CXX:-c++}" -print-file-name=libstdc++.so)
# The interpreter itself is not instrumented and keeps memory until exit,
# so leak reports would be about it, not the module.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=1
run_asan_python() {
  env LD_PRELOAD="$LIBASAN $LIBSTDCXX" PYTHONPATH="$MODULE_DIR:$BATCH_DIR" PYTHONMALLOC=malloc "$PYTHON" "$@"
}
for dir_and_module in "$MODULE_DIR bidsift" "$BATCH_DIR bidsift_batch"; do
  set -- $dir_and_module
  loaded=$(run_asan_python -c "import $2; print($2.__file__)")
  case "$loaded" in
    "$1"/*) ;;
    *) echo "the ASan build of $2 was not the one imported: $loaded"; exit 1 ;;
  esac
done
# The Spark and Dask recipe tests are left out here: the JVM and the worker
# processes they start would inherit the preloaded sanitizer runtime.
BIDSIFT_SANITIZER_RUN=1 run_asan_python -m pytest -q -p no:cacheprovider tests
