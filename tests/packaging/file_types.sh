#!/bin/sh
# file_types.sh BUILD SCRATCH: installs the build into SCRATCH as a desktop's data folder and
# checks that the desktop takes .tor and .plr files for the editor's and opens them with it.
set -eu
build="$1"
scratch="$2"
for tool in gio update-mime-database update-desktop-database; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is not installed: not checked"
        exit 77
    fi
done

rm -rf "$scratch"
mkdir -p "$scratch/home" "$scratch/config" "$scratch/files"
cmake --install "$build" --prefix "$scratch/usr" >/dev/null

# Only this desktop's data: nothing the machine or its user has set decides.
export XDG_DATA_DIRS="$scratch/usr/share"
export XDG_DATA_HOME="$scratch/home"
export XDG_CONFIG_HOME="$scratch/config"
export XDG_CONFIG_DIRS="$scratch/config"
export GIO_USE_VFS=local
# A desktop offers only programs it can find.
export PATH="$scratch/usr/bin:$PATH"
update-mime-database "$scratch/usr/share/mime"
update-desktop-database "$scratch/usr/share/applications"

# The names alone decide: a pilot file holds plain lines like any text.
printf 'Ace\r\nMirrex\r\n' >"$scratch/files/ace.plr"
printf 'face.pcx\r\n' >"$scratch/files/Cup.tor"

failed=0
check() {
    file="$1"
    type="$2"
    found="$(gio info -a standard::content-type "$scratch/files/$file" |
        sed -n 's/^ *standard::content-type: //p')"
    if [ "$found" != "$type" ]; then
        echo "$file is taken for \"$found\", not $type"
        failed=1
    fi
    handler="$(gio mime "$type")"
    # The quotes around the type are the locale's.
    if ! echo "$handler" | head -n 1 | grep -q "^Default application for [^ ]*$type[^ ]*: vrk-editor\.desktop\$"; then
        echo "$type does not open with vrk-editor.desktop:"
        echo "$handler"
        failed=1
    fi
}
check ace.plr application/x-vorrkan-pilot
check Cup.tor application/x-vorrkan-tournament
rm -rf "$scratch"
exit "$failed"
