#!/usr/bin/env bash
# Builds the project twice (a normal build and an ASan+UBSan build) and runs the whole test suite
# in each with ctest. Exit status 0 only when both builds pass every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
jobs=$(nproc)
run() {
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 900)
}
echo "== normal build =="
run "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELD_BENCH=OFF
echo "== ASan+UBSan build =="
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DVELD_SANITIZE=ON
