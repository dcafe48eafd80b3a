#!/bin/sh
# lintian.sh OUTPUT: Debian's package checker on the package that debian_package.sh made.
set -eu
if ! command -v lintian >/dev/null 2>&1; then
    echo "lintian is not installed: not checked"
    exit 77
fi
set -- "$1"/vrk-editor_*.deb
if [ ! -f "$1" ]; then
    echo "no package was made: not checked"
    exit 77
fi
# Errors and warnings fail; the informational tags are only shown.
status=0
report="$(lintian --display-info --fail-on error,warning "$1" 2>&1)" || status=$?
echo "$report" | grep -v 'running with root privileges is not recommended' || true
exit "$status"
