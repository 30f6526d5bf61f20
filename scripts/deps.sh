#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the sample conversion and the Debian package
# (help2man for the man pages, dpkg-dev for the package's dependencies) need, when missing.
# Run as root on a fresh Debian machine; does nothing when everything is present.
set -euo pipefail
packages=(build-essential cmake ninja-build clang libclang-rt-dev libgtest-dev libgmock-dev
          libbenchmark-dev libsqlite3-dev sqlite3 mdbtools pkg-config
          python3 python3-dbfread python3-dbf libdbd-xbase-perl help2man dpkg-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
