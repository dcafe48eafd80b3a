#!/bin/sh
# man_pages.sh FOLDER: checks the manual pages built in FOLDER.
set -eu
folder="$1"
failed=0
fail() {
    echo "$*"
    failed=1
}
for page in vrk-editor.1.gz vrk-export.1.gz; do
    file="$folder/$page"
    if [ ! -f "$file" ]; then
        fail "$page was not built"
        continue
    fi
    # gzip -n: no file name and no time stamp in the header, so every build gives the same bytes.
    header="$(od -An -tu1 -N8 "$file" | tr -s ' ')"
    case "$header" in
    " 31 139 8 0 0 0 0 0") ;;
    *) fail "$page is not compressed with gzip -9n (header:$header)" ;;
    esac
    if command -v man >/dev/null 2>&1; then
        warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>&1 >/dev/null)"
        [ -z "$warnings" ] || fail "$page: $warnings"
    fi
done
text() { zcat "$folder/$1" 2>/dev/null || true; }
for wanted in '\-\-help' '\-\-version' 'FILE' 'vrk\-editor/vrk\-editor.conf' '.SH FILES' \
    '.SH ENVIRONMENT' VRK_DOSBOX VRK_WINE VRK_DOSBOX_WINDOW WINEDEBUG '.SH "COMPILER TOOLS"' \
    'Export to VRK' 'vrk\-editor/recovery' '\-\-recover\-list'; do
    text vrk-editor.1.gz | grep -qF -- "$wanted" || fail "vrk-editor.1 lacks $wanted"
done
for wanted in '.SH ENVIRONMENT' VRK_DOSBOX VRK_WINE VRK_DOSBOX_WINDOW '\-\-compile'; do
    text vrk-export.1.gz | grep -qF -- "$wanted" || fail "vrk-export.1 lacks $wanted"
done
for wanted in '.SH "EXIT STATUS"' '.SH EXAMPLES'; do
    text vrk-export.1.gz | grep -qF -- "$wanted" || fail "vrk-export.1 lacks $wanted"
done
# The SYNOPSIS holds the three forms, and only they stand between it and the DESCRIPTION.
synopsis="$(text vrk-export.1.gz | sed -n '/^\.SH SYNOPSIS/,/^\.SH DESCRIPTION/p')"
for form in 'PROJECT.tor TOURNAMENT_SCRIPT PHOTO_SCRIPT' '--compile' '--check'; do
    printf '%s\n' "$synopsis" | grep -qF -- "$form" || fail "vrk-export.1's SYNOPSIS lacks $form"
done
[ "$(printf '%s\n' "$synopsis" | grep -c '^\.B vrk-export')" = 3 ] ||
    fail "vrk-export.1's SYNOPSIS does not hold three forms: $synopsis"
exit "$failed"
