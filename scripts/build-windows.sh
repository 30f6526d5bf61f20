#!/bin/sh
# Cross-builds the Windows x64 build in build/windows with mingw-w64 (installing the cross compiler
# and Wine from Debian when they are missing) and, with --test, runs its tests under Wine in a
# fresh Wine prefix inside the build folder.
# Usage: scripts/build-windows.sh [--test] [BUILD_DIR]
set -eu
cd "$(dirname "$0")/.."
run_tests=no
if [ "${1:-}" = --test ]; then run_tests=yes; shift; fi
build=${1:-build/windows}

need=""
command -v x86_64-w64-mingw32-g++-posix >/dev/null || need="$need g++-mingw-w64-x86-64-posix"
command -v x86_64-w64-mingw32-widl >/dev/null || need="$need mingw-w64-tools"
command -v wine >/dev/null || need="$need wine wine64"
if [ -n "$need" ]; then
  echo "build-windows: installing$need" >&2
  if [ "$(id -u)" -eq 0 ]; then apt-get install -y --no-install-recommends $need
  else sudo apt-get install -y --no-install-recommends $need; fi
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELD_BENCH=OFF
nice cmake --build "$build" -j"${VELD_JOBS:-2}"

if [ "$run_tests" = yes ]; then
  export WINEPREFIX="$PWD/$build/wineprefix" WINEDEBUG=-all
  rm -rf "$WINEPREFIX"
  wine wineboot --init >/dev/null 2>&1
  (cd "$build" && ctest -j2 --output-on-failure)
fi
