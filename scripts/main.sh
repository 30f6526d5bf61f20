#!/usr/bin/env bash
# The main job: builds everything, writes a sample old catalog with veld-mkcatalog (a few thousand
# images with awkward names), converts it with veld-j2cb convert, checks the result with
# veld-j2cb verify and prints the summary. The sample lives in a scratch folder removed at the end
# (set KEEP_SAMPLE=1 to keep it and print where it is).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)"
work=$(mktemp -d)
if [[ "${KEEP_SAMPLE:-0}" == 1 ]]; then echo "sample catalog in $work"; else trap 'rm -rf "$work"' EXIT; fi

echo "== generating an old catalog =="
"$build/tools/veld-mkcatalog/veld-mkcatalog" "$work" --images 4000 --awkward --seed 8
echo "== veld-j2cb needed: $("$build/tools/veld-j2cb/veld-j2cb" needed "$work") =="
echo "== converting =="
"$build/tools/veld-j2cb/veld-j2cb" convert "$work"
echo "== verifying =="
"$build/tools/veld-j2cb/veld-j2cb" verify "$work"
echo "== veld-j2cb needed afterwards: $("$build/tools/veld-j2cb/veld-j2cb" needed "$work") =="
