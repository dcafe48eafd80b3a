#!/usr/bin/env bash
# What vrk-export costs beside cat of the same pilot files into one file (warm file cache,
# paired runs by turns, medians), on two sets of 5000 and 32767 generated pilots: bench/'s own
# simple ones and realistic ones (a quarter of the texts beyond ASCII, a third of the numbers in
# other forms than plain digits), and on 128 pilots of 1 MiB each:
#   pinned to one CPU       CPU time at most 1.25 times cat's (simple), 1.5 times (realistic);
#                           wall time at most 1.5 times
#   unpinned                wall at most 0.61 times cat's at 5000 and 0.35 times at 32767, CPU
#                           time at most 1.8 times; 128 pilots of 1 MiB: wall at most 1.5 times
#   every core busy         wall at most 1.0 times cat's at 5000 (one spinning process per core,
#                           started and stopped here)
#   system calls per pilot  at most 5 (strace -c -f, less those of an export of no pilots)
#   peak memory             at most 13.8 MiB at 5000 and 16.8 MiB at 32767
# Prints each ratio and the machine's load, and exits with 1 when a figure is missed.
# Usage: bench_export_cost.sh BUILD [simple|realistic|large...] (default: all three)
set -euo pipefail
build="$(cd "${1:?usage: bench_export_cost.sh BUILD_FOLDER [SET...]}" && pwd)"
shift
sets=("$@")
[ "${#sets[@]}" -gt 0 ] || sets=(simple realistic large)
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

"$build/bin/bench_export" --write-tournament "$work/none" 0 >/dev/null

verdict=0
# check LABEL VALUE LIMIT: prints the figure against its limit and remembers a miss.
check() {
    local state
    state=$(awk -v v="$2" -v l="$3" 'BEGIN { print (v <= l ? "within" : "MISSES") }')
    [ "$state" = within ] || verdict=1
    printf '%-64s %8s  (limit %s) %s\n' "$1" "$2" "$3" "$state"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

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
    # Each command's writes reach the disk before the next one starts: otherwise the export's
    # syncs would wait for cat's output too, which the system writes out after cat has ended.
    for _ in $(seq "$runs"); do
        sync
        measure joined.txt "$@" cat "${files[@]}" >>cat.times
        sync
        measure /dev/null "$@" "$export_program" cup.tor out.trn out.pic >>export.times
    done
    cat_wall=$(cut -d' ' -f1 cat.times | median)
    cat_cpu=$(cut -d' ' -f2 cat.times | median)
    export_wall=$(cut -d' ' -f1 export.times | median)
    export_cpu=$(cut -d' ' -f2 export.times | median)
    rm -f joined.txt
}

# The CPU the pinned runs use: the last one this process may run on.
cpu=$(taskset -cp $$ | sed 's/.*: //' | tr ',' '\n' | tail -n 1 | sed 's/.*-//')
cores=$(nproc)
echo "$cores cores; load average $(load) at the start"

# System calls of the whole program, less those of an export of no pilots.
calls() {
    (cd "$1" && strace -c -f -o "$work/strace.txt" "$export_program" cup.tor out.trn out.pic)
    awk '$NF == "total" { print $(NF - 2) ~ /^[0-9]+$/ ? $(NF - 2) : $(NF - 1) }' \
        "$work/strace.txt"
}

# cost SET COUNT: every figure of one generated tournament.
cost() {
    local set="$1" count="$2" folder="$work/$1-$2"
    "$build/bin/bench_export" --write-tournament "$folder" "$count" "$set" >/dev/null
    cd "$folder"
    files=(pilots/*.plr)
    echo "== $count $set pilots ($(du -sh pilots | cut -f1)), load average $(load)"

    if [ "$set" = large ]; then
        paired
        check "unpinned: wall time, export / cat ($export_wall s / $cat_wall s)" \
            "$(ratio "$export_wall" "$cat_wall")" 1.5
        check "unpinned: CPU time, export / cat ($export_cpu s / $cat_cpu s)" \
            "$(ratio "$export_cpu" "$cat_cpu")" 1.8
        cd "$work"
        rm -rf "$folder"
        return
    fi

    paired taskset -c "$cpu"
    check "pinned to CPU $cpu: CPU time, export / cat ($export_cpu s / $cat_cpu s)" \
        "$(ratio "$export_cpu" "$cat_cpu")" "$([ "$set" = simple ] && echo 1.25 || echo 1.5)"
    check "pinned to CPU $cpu: wall time, export / cat ($export_wall s / $cat_wall s)" \
        "$(ratio "$export_wall" "$cat_wall")" 1.5

    paired
    check "unpinned: wall time, export / cat ($export_wall s / $cat_wall s)" \
        "$(ratio "$export_wall" "$cat_wall")" "$([ "$count" = 5000 ] && echo 0.61 || echo 0.35)"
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

    local with_pilots without
    with_pilots=$(calls "$folder")
    without=$(calls "$work/none")
    check "system calls per pilot (($with_pilots - $without) / $count)" \
        "$(awk -v a="$with_pilots" -v b="$without" -v n="$count" \
            'BEGIN { printf "%.2f", (a - b) / n }')" 5

    : >peaks.txt
    for _ in $(seq "$runs"); do
        /usr/bin/time -f '%M' -o peak.txt "$export_program" cup.tor out.trn out.pic
        cat peak.txt >>peaks.txt
    done
    local peak_mib
    peak_mib=$(median <peaks.txt | awk '{ printf "%.1f", $1 / 1024 }')
    check "peak memory in MiB" "$peak_mib" "$([ "$count" = 5000 ] && echo 13.8 || echo 16.8)"
    cd "$work"
    rm -rf "$folder"
}

for set in "${sets[@]}"; do
    case "$set" in
    simple | realistic)
        cost "$set" 5000
        cost "$set" 32767
        ;;
    large) cost large 128 ;;
    *)
        echo "bench_export_cost.sh: the sets are simple, realistic and large" >&2
        exit 2
        ;;
    esac
done
echo "load average $(load) at the end"
exit "$verdict"
