#!/usr/bin/env bash
# with_accessibility_bus.sh COMMAND...: runs COMMAND as under a screen reader: a session bus of
# its own, at-spi2-core's accessibility bus on it, and Qt's accessibility bridge always on.
set -euo pipefail
if [ -z "${VRK_INSIDE_ACCESSIBILITY_BUS:-}" ]; then
    export VRK_INSIDE_ACCESSIBILITY_BUS=1
    exec dbus-run-session -- "$0" "$@"
fi
launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || { echo "at-spi2-core is not installed ($launcher)" >&2; exit 1; }
"$launcher" --launch-immediately &
launcher_pid=$!
trap 'kill "$launcher_pid" 2>/dev/null || true' EXIT
# The bus answers once the launcher has registered it.
for _ in $(seq 100); do
    if dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >/dev/null 2>&1; then
        break
    fi
    sleep 0.05
done
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
"$@"
