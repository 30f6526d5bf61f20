#!/usr/bin/env bash
# The main job: builds everything, writes a sample old catalog with veld-mkcatalog (a few thousand
# images with awkward names and titles), checks it with veld-j2cb check, converts it with
# veld-j2cb convert (printing the report's summary and writing the whole report), checks the result
# with veld-j2cb verify and prints the summary. Everything happens in a scratch folder removed at the
# end (KEEP_SAMPLE=1 keeps it and prints where it is), the COM registry of the run included.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)"
work=$(mktemp -d)
if [[ "${KEEP_SAMPLE:-0}" == 1 ]]; then echo "sample in $work"; else trap 'rm -rf "$work"' EXIT; fi
catalog="$work/catalog"
j2cb="$build/tools/veld-j2cb"
export VELD_REGISTRY="$work/registry.txt"
if "$j2cb" --help | grep -q " register"; then "$j2cb" register; fi

echo "== generating an old catalog =="
"$build/tools/veld-mkcatalog" "$catalog" --images 4000 --awkward --seed 8
echo "== veld-j2cb needed: $("$j2cb" needed "$catalog") =="
echo "== checking: what would stop the conversion, what it would alter =="
"$j2cb" check "$catalog"
echo "== converting (the report's summary follows the table counts; the whole report as JSON) =="
"$j2cb" convert --report "$work/report.json" "$catalog" 2>&1
echo "== the report's kinds: $(grep -o '"kind": "[a-z-]*", "count": [0-9]*' "$work/report.json" | tr '\n' ' ')=="
echo "== verifying =="
"$j2cb" verify "$catalog"
echo "== veld-j2cb needed afterwards: $("$j2cb" needed "$catalog") =="
