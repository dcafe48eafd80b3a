#!/usr/bin/env bash
# The editor's memory with 32767 pilots loaded: BUILD/bin/vrk-editor started on a generated
# project on an Xvfb display of its own, with settings of its own (so the pilots table stays
# closed), left until the project's name is in its title and it has gone idle (every name read
# and shown); then its peak (VmHWM) and resident (VmRSS) memory from /proc. Target: each at most
# 10 % above the code before the change.
# Usage: bench_editor_memory.sh BUILD [BEFORE_BUILD]
#   With BEFORE_BUILD (a build of the earlier code), both editors are measured, taking turns, on
#   the same project; without it, BUILD is held to the earlier code's figures kept below
#   (VRK_EDITOR_BEFORE_PEAK_KIB and VRK_EDITOR_BEFORE_RSS_KIB override them).
set -euo pipefail
build="$(cd "${1:?usage: bench_editor_memory.sh BUILD [BEFORE_BUILD]}" && pwd)"
before_build="${2:+$(cd "$2" && pwd)}"
runs="${VRK_BENCH_RUNS:-3}"
# The code before the change (6c629d9), Release build, measured by this script (median of 5);
# bench/gui_figures.md has the run.
kept_peak_kib="${VRK_EDITOR_BEFORE_PEAK_KIB:-72804}"
kept_rss_kib="${VRK_EDITOR_BEFORE_RSS_KIB:-72804}"

work="$(mktemp -d)"
editor_pid=""
xvfb_pid=""
cleanup() {
    if [ -n "$editor_pid" ]; then kill "$editor_pid" 2>/dev/null || true; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
# A display of its own, whose number the server picks itself (xvfb-run -a may pick one that
# another run takes at the same moment).
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
[ -s "$work/display" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
"$build/bin/bench_export" --write-tournament "$work/cup" 32767

# Clock ticks the process has run, on all its threads.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
status_kib() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status"; }

# One run: prints "PEAK_KIB RSS_KIB".
measure_once() {
    local editor="$1" home="$work/home" waited=0
    rm -rf "$home"
    mkdir -p "$home/config" "$home/data" "$home/cache" "$home/state" "$home/runtime"
    chmod 700 "$home/runtime"
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
        XDG_CACHE_HOME="$home/cache" XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/runtime" \
        "$editor" "$work/cup/cup.tor" > "$work/editor.log" 2>&1 &
    editor_pid=$!
    # Loaded once the title names the project (the splash goes first).
    until xdotool search --name '^cup\.tor - ' > /dev/null 2>&1; do
        sleep 0.1
        waited=$((waited + 1))
        if [ "$waited" -gt 600 ] || ! kill -0 "$editor_pid" 2>/dev/null; then
            echo "$editor did not load the project; its output:" >&2
            cat "$work/editor.log" >&2
            return 1
        fi
    done
    # Idle: at most one clock tick in a second, after the names were read.
    local last now still=0
    last=$(cpu_ticks "$editor_pid")
    while [ "$still" -lt 10 ]; do
        sleep 0.1
        now=$(cpu_ticks "$editor_pid")
        if [ $((now - last)) -le 1 ]; then still=$((still + 1)); else still=0; last=$now; fi
        waited=$((waited + 1))
        [ "$waited" -lt 1200 ] || { echo "$editor never went idle" >&2; return 1; }
    done
    echo "$(status_kib "$editor_pid" VmHWM) $(status_kib "$editor_pid" VmRSS)"
    kill "$editor_pid"
    wait "$editor_pid" 2>/dev/null || true
    editor_pid=""
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
figures() { echo "peak $(mib "$1") MiB ($1 KiB), resident $(mib "$2") MiB ($2 KiB)"; }

: > "$work/after.txt"
: > "$work/before.txt"
for _ in $(seq "$runs"); do
    measure_once "$build/bin/vrk-editor" >> "$work/after.txt"
    [ -z "$before_build" ] || measure_once "$before_build/bin/vrk-editor" >> "$work/before.txt"
done
after_peak=$(awk '{ print $1 }' "$work/after.txt" | median)
after_rss=$(awk '{ print $2 }' "$work/after.txt" | median)
if [ -n "$before_build" ]; then
    before_peak=$(awk '{ print $1 }' "$work/before.txt" | median)
    before_rss=$(awk '{ print $2 }' "$work/before.txt" | median)
    echo "vrk-editor before ($before_build), 32767 pilots, names shown:" \
         "$(figures "$before_peak" "$before_rss") (median of $runs)"
else
    before_peak=$kept_peak_kib
    before_rss=$kept_rss_kib
fi
echo "vrk-editor ($build), 32767 pilots, names shown:" \
     "$(figures "$after_peak" "$after_rss") (median of $runs)"
if [ "$before_peak" -le 0 ] || [ "$before_rss" -le 0 ]; then
    echo "no figures of the code before: give BEFORE_BUILD" >&2
    exit 1
fi
verdict=0
for figure in peak rss; do
    if [ "$figure" = peak ]; then a=$after_peak b=$before_peak; else a=$after_rss b=$before_rss; fi
    ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')
    if awk -v r="$ratio" 'BEGIN { exit !(r <= 1.10) }'; then
        state="within"
    else
        state="MISSES"
        verdict=1
    fi
    echo "$figure: after / before $ratio ($(mib "$a") / $(mib "$b") MiB), $state the 1.10 target"
done
exit "$verdict"
