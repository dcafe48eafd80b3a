#!/usr/bin/env bash
# vrk-export of a generated 5000-pilot tournament side by side with cat of the same pilot files
# into one file; target: the export within 1.5 times the cat. Usage: bench_cli_export.sh BUILD
set -euo pipefail
build="$(cd "${1:?usage: bench_cli_export.sh BUILD_FOLDER}" && pwd)"
pilots="${VRK_BENCH_PILOTS:-5000}"
runs="${VRK_BENCH_RUNS:-15}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/bin/bench_export" --write-tournament "$work" "$pilots"
cd "$work"
files=(pilots/*.plr)

# Milliseconds of one run of the given command, without forking a clock.
elapsed_ms() {
    local start=$EPOCHREALTIME
    "$@"
    local end=$EPOCHREALTIME
    echo "$(( (${end/./} - ${start/./}) / 1000 ))"
}
cat_files() { cat "${files[@]}" > joined.txt; }
export_files() { "$build/bin/vrk-export" cup.tor out.trn out.pic; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Warm the file cache, then take turns so both see the same machine load.
cat_files
export_files
: > cat.ms
: > export.ms
for _ in $(seq "$runs"); do
    elapsed_ms cat_files >> cat.ms
    elapsed_ms export_files >> export.ms
done
cat_ms=$(median < cat.ms)
export_ms=$(median < export.ms)
ratio=$(awk -v e="$export_ms" -v c="$cat_ms" 'BEGIN { printf "%.2f", (c > 0 ? e / c : 0) }')
verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.5 ? "within" : "MISSES") }')
echo "vrk-export of $pilots pilots: $export_ms ms; cat of the same files: $cat_ms ms" \
     "(median of $runs); ratio $ratio, $verdict the 1.5 target"
