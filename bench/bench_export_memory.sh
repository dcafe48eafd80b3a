#!/usr/bin/env bash
# Peak memory of vrk-export, which writes the scripts as they are made: for 32767 ordinary
# pilots, and for hostile projects of 1,000 and 4,000 entries naming one pilot with a 1 MiB
# item (the scripts then grow to about 1 and 4 GiB). Target: below 64 MB each (median of 5).
# Usage: bench_export_memory.sh BUILD [WORK_FOLDER]; the work folder needs about 4.5 GB free
# (default: a temporary folder beside the build, not in /tmp, which may be memory).
set -euo pipefail
build="$(cd "${1:?usage: bench_export_memory.sh BUILD_FOLDER [WORK_FOLDER]}" && pwd)"
runs="${VRK_BENCH_RUNS:-5}"
limit_kb=$((64 * 1000))
work="$(mktemp -d "${2:-$build}/bench-memory.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"

"$build/bin/bench_export" --write-tournament "$work/ordinary" 32767
# One pilot whose quote is one item of just under 1 MiB (the longest item a reader takes).
first_pilot="$work/ordinary/pilots/pilot00000.plr"
{
    sed -n 1p "$first_pilot"
    head -c $((1024 * 1024 - 16)) /dev/zero | tr '\0' 'q'
    printf '\r\n'
    sed -n '3,$p' "$first_pilot"
} > big.plr
# A project naming it COUNT times, with the generated project's properties and description.
hostile_project() {
    local count="$1" ordinary="$work/ordinary/cup.tor"
    local paths
    paths=$(sed -n 18p "$ordinary" | tr -dc '0-9')
    {
        head -n 17 "$ordinary"
        printf ' %d \r\n' "$count"
        for _ in $(seq "$count"); do printf '%s\r\n' "$work/big.plr"; done
        tail -n +"$((19 + paths))" "$ordinary"
    } > "hostile-$count.tor"
}
hostile_project 1000
hostile_project 4000

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Peak resident memory in kB of one export, by GNU time.
peak_kb() {
    /usr/bin/time -f '%M' -o peak.txt "$build/bin/vrk-export" "$1" out.trn out.pic
    cat peak.txt
}
verdict=0
measure() {
    local label="$1" project="$2" kb
    : > peaks.txt
    for _ in $(seq "$runs"); do peak_kb "$project" >> peaks.txt; done
    kb=$(median < peaks.txt)
    local size
    size=$(( $(stat -c %s out.trn) / 1024 / 1024 ))
    if [ "$kb" -lt "$limit_kb" ]; then state="within"; else state="MISSES"; verdict=1; fi
    echo "vrk-export, $label: peak $((kb / 1000)) MB (median of $runs; tournament script" \
         "$size MiB), $state the 64 MB target"
}
cd ordinary
measure "32767 ordinary pilots" cup.tor
cd ..
measure "1,000 entries of a pilot with a 1 MiB item" hostile-1000.tor
measure "4,000 entries of a pilot with a 1 MiB item" hostile-4000.tor
exit "$verdict"
