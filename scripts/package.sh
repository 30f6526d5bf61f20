#!/usr/bin/env bash
# Builds the Debian package: a Release build without tests, benchmarks or fuzzers in build/package,
# then `cpack -G DEB`, whose dependencies dpkg-shlibdeps computes from what the programs and the
# module link. Prints the package's name and its file list; install it with
#   apt-get install ./build/package/veld_<version>_<arch>.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
build="$root/build/package"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELD_TESTS=OFF -DVELD_BENCH=OFF \
      -DVELD_SANITIZE=OFF -DVELD_FUZZ=OFF
cmake --build "$build" -j "$(nproc)"
(cd "$build" && cpack -G DEB)
for deb in "$build"/veld_*.deb; do
  echo "== $deb =="
  dpkg-deb --field "$deb" Package Version Architecture Depends
  dpkg-deb --contents "$deb"
done
