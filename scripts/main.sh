#!/usr/bin/env bash
# The main job: builds everything and runs the engine's self-check tool on a scratch folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build/release" -j "$(nproc)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$root/build/release/tools/veld-selfcheck" "$work"
