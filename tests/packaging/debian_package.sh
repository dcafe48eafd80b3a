#!/bin/sh
# debian_package.sh BUILD OUTPUT VERSION EXPECTED: makes the Debian package of BUILD in OUTPUT
# and checks its fields and its files. EXPECTED: the files it must hold, under /usr, separated
# by |.
set -eu
build="$1"
output="$2"
version="$3"
expected="$4"
for tool in dpkg-deb dpkg-shlibdeps file; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is not installed: no package made"
        exit 77
    fi
done

rm -rf "$output"
if ! log="$(cd "$build" && cpack -G DEB -B "$output" 2>&1)"; then
    echo "$log"
    exit 1
fi
package="$output/vrk-editor_${version}_$(dpkg --print-architecture).deb"
if [ ! -f "$package" ]; then
    echo "$log"
    echo "no $package"
    exit 1
fi

failed=0
fail() {
    echo "$*"
    failed=1
}
field() { dpkg-deb -f "$package" "$1"; }
[ "$(field Package)" = vrk-editor ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Suggests)" = "dosbox, wine" ] || fail "Suggests: $(field Suggests)"
# Found by dpkg-shlibdeps, not written by hand.
field Depends | grep -q 'libqt6widgets6 (>= ' || fail "Depends: $(field Depends)"
[ "$(field Description | wc -l)" -gt 3 ] || fail "no extended description"

files="$(dpkg-deb -c "$package" | awk '{ print $NF }')"
echo "$expected" | tr '|' '\n' | while read -r path; do
    echo "$files" | grep -qx "\./usr/$path" || echo "missing: /usr/$path"
done >"$output/missing"
if [ -s "$output/missing" ]; then
    cat "$output/missing"
    failed=1
fi

dpkg-deb -x "$package" "$output/unpacked"
for program in vrk-editor vrk-export; do
    file -b "$output/unpacked/usr/bin/$program" | grep -q ', stripped' ||
        fail "$program is not stripped"
done
rm -rf "$output/unpacked" "$output/missing"
exit "$failed"
