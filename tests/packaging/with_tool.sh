#!/bin/sh
# with_tool.sh TOOL COMMAND...: runs COMMAND, or reports the check as skipped (77) when TOOL is
# not installed.
tool="$1"
shift
if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed: not checked"
    exit 77
fi
exec "$@"
