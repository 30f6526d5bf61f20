#!/usr/bin/env bash
# Builds the project twice (a normal build and an ASan+UBSan build) and runs the whole test suite
# in each with ctest, then builds the tests of the threaded layers (file layer, data files, index,
# image database, conversion) with ThreadSanitizer and runs them. Exit status 0 only when every
# stage passes.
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
echo "== ThreadSanitizer build (threaded layers only) =="
tsan_tests=(file4_test data4_test index4_test imagedb_test conversion_test conversion_concurrent_test
            shared_catalog_test)
tsan=$root/build/tsan
cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELD_TSAN=ON -DVELD_BENCH=OFF
cmake --build "$tsan" -j "$jobs" --target "${tsan_tests[@]}"
# Each binary runs in its own build folder, as ctest would run its cases; a report fails the run.
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:exitcode=66
printf '%s\n' "${tsan_tests[@]}" | xargs -P "$jobs" -I{} bash -c '
  bin=$(find "$0" -name {} -type f -perm -u+x | head -n1)
  [[ -n $bin ]] || { echo "{}: not built"; exit 1; }
  cd "$(dirname "$bin")" && ./{} --gtest_brief=1 > "$0/{}.log" 2>&1 && echo "{}: passed" ||
    { cat "$0/{}.log"; echo "{}: FAILED"; exit 1; }' "$tsan"
