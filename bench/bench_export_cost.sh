#!/usr/bin/env bash
# What vrk-export costs beside cat of the same pilot files into one file, for 5000 and 32767
# generated pilots (warm file cache, paired runs, medians):
#   pinned to one CPU       CPU time and wall time at most 1.5 times cat's
#   unpinned                wall at most 0.8 times cat's at 5000 and 0.6 times at 32767, CPU
#                           time at most 1.8 times
#   every core busy         wall at most 1.0 times cat's at 5000 (one spinning process per core,
#                           started and stopped here)
#   system calls per pilot  at most 5 (strace -c -f, less those of an export of no pilots)
#   peak memory             at most 13.8 MiB at 5000 and 18.4 MiB at 32767
# Prints each ratio and exits with 1 when one is missed. Usage: bench_export_cost.sh BUILD
set -euo pipefail
build="$(cd "${1:?usage: bench_export_cost.sh BUILD_FOLDER}" && pwd)"
runs="${VRK_BENCH_RUNS:-7}"
export_program="$build/bin/vrk-export"

work="$(mktemp -d)"
spinners=()
stop_spinners() {
    local pid
    for pid in "${spinners[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${spinners[@]}"; do wait "$pid" 2>/dev/null || true; done
    spinners=()
}
trap 'stop_spinners; rm -rf "$work"' EXIT

for count in 0 5000 32767; do
    "$build/bin/bench_export" --write-tournament "$work/$count" "$count" >/dev/null
done

verdict=0
# check LABEL VALUE LIMIT: prints the figure against its limit and remembers a miss.
check() {
    local state
    state=$(awk -v v="$2" -v l="$3" 'BEGIN { print (v <= l ? "within" : "MISSES") }')
    [ "$state" = within ] || verdict=1
    printf '%-58s %8s  (limit %s) %s\n' "$1" "$2" "$3" "$state"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

# Wall and CPU seconds (user + system) of one run of a command, its output going to OUTPUT,
# from the shell's own clock and the rusage of the command. Usage: measure OUTPUT COMMAND...
measure() {
    local output="$1" TIMEFORMAT='%3R %3U %3S' line
    shift
    line=$({ time "$@" >"$output" 2>/dev/null; } 2>&1)
    awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' <<<"$line"
}

# paired [PREFIX...]: runs cat and the export by turns, each behind PREFIX (taskset), so both
# see the same machine; sets cat_wall, cat_cpu, export_wall and export_cpu to the medians.
paired() {
    : >cat.times
    : >export.times
    measure joined.txt "$@" cat "${files[@]}" >/dev/null # the file cache, warm
    measure /dev/null "$@" "$export_program" cup.tor out.trn out.pic >/dev/null
    for _ in $(seq "$runs"); do
        measure joined.txt "$@" cat "${files[@]}" >>cat.times
        measure /dev/null "$@" "$export_program" cup.tor out.trn out.pic >>export.times
    done
    cat_wall=$(cut -d' ' -f1 cat.times | median)
    cat_cpu=$(cut -d' ' -f2 cat.times | median)
    export_wall=$(cut -d' ' -f1 export.times | median)
    export_cpu=$(cut -d' ' -f2 export.times | median)
}

# The CPU the pinned runs use: the last one this process may run on.
cpu=$(taskset -cp $$ | sed 's/.*: //' | tr ',' '\n' | tail -n 1 | sed 's/.*-//')
cores=$(nproc)

for count in 5000 32767; do
    cd "$work/$count"
    files=(pilots/*.plr)
    echo "== $count pilots"

    paired taskset -c "$cpu"
    check "pinned to CPU $cpu: CPU time, export / cat ($export_cpu s / $cat_cpu s)" \
        "$(ratio "$export_cpu" "$cat_cpu")" 1.5
    check "pinned to CPU $cpu: wall time, export / cat ($export_wall s / $cat_wall s)" \
        "$(ratio "$export_wall" "$cat_wall")" 1.5

    paired
    wall_limit=$([ "$count" = 5000 ] && echo 0.8 || echo 0.6)
    check "unpinned: wall time, export / cat ($export_wall s / $cat_wall s)" \
        "$(ratio "$export_wall" "$cat_wall")" "$wall_limit"
    check "unpinned: CPU time, export / cat ($export_cpu s / $cat_cpu s)" \
        "$(ratio "$export_cpu" "$cat_cpu")" 1.8

    if [ "$count" = 5000 ]; then
        for _ in $(seq "$cores"); do
            bash -c 'while :; do :; done' &
            spinners+=("$!")
        done
        paired
        stop_spinners
        check "$cores cores busy: wall time, export / cat ($export_wall s / $cat_wall s)" \
            "$(ratio "$export_wall" "$cat_wall")" 1.0
    fi

    # System calls of the whole program, less those of an export of no pilots.
    calls() {
        (cd "$1" && strace -c -f -o "$work/strace.txt" "$export_program" cup.tor out.trn out.pic)
        awk '$NF == "total" { print $(NF - 2) ~ /^[0-9]+$/ ? $(NF - 2) : $(NF - 1) }' \
            "$work/strace.txt"
    }
    with_pilots=$(calls "$work/$count")
    without=$(calls "$work/0")
    check "system calls per pilot (($with_pilots - $without) / $count)" \
        "$(awk -v a="$with_pilots" -v b="$without" -v n="$count" \
            'BEGIN { printf "%.2f", (a - b) / n }')" 5

    : >peaks.txt
    for _ in $(seq "$runs"); do
        /usr/bin/time -f '%M' -o peak.txt "$export_program" cup.tor out.trn out.pic
        cat peak.txt >>peaks.txt
    done
    peak_mib=$(median <peaks.txt | awk '{ printf "%.1f", $1 / 1024 }')
    check "peak memory in MiB" "$peak_mib" "$([ "$count" = 5000 ] && echo 13.8 || echo 18.4)"
done
exit "$verdict"
