#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds Vellumex with warnings as errors and the
# address and undefined-behaviour sanitizers, and runs the whole test suite. Run it as yourself or
# as root: it asks for sudo only to install missing packages, and the throw-away PostgreSQL server
# runs as the postgres user when started by root and as the caller otherwise.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${VELLUMEX_TEST_BUILD_DIR:-$root/build-test}"
"$root/scripts/install-deps.sh"
# The database tests run on SQLite and on a throw-away PostgreSQL server.
eval "$("$root/scripts/pg-test-server.sh" start)"
trap '"$root/scripts/pg-test-server.sh" stop' EXIT
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVELLUMEX_WERROR=ON -DVELLUMEX_SANITIZE=ON -DVELLUMEX_BUILD_BENCH=OFF >/dev/null
# Unformatted code fails the run before anything is built.
cmake --build "$build" --target format-check
cmake --build "$build"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}"
ctest --test-dir "$build" --output-on-failure -j2
