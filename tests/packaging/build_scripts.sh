#!/usr/bin/env bash
# build_scripts.sh SOURCE: checks, by their dry runs, that ./scripts/run and ./scripts/test give
# build/ the same options (so that either finds the other's build up to date), that run installs
# only what building and running need, and that test still ends with the plain suite.
set -euo pipefail
root="$1"
failed=0
fail() {
    echo "$*"
    failed=1
}
run_says="$(VRK_DRY_RUN=1 "$root/scripts/run" cup.tor)"
test_says="$(VRK_DRY_RUN=1 "$root/scripts/test")"
echo "./scripts/run would:"
echo "$run_says"

build="$root/build"
configures() { grep -F "configure $build: " <<<"$1" || true; }
run_configure="$(configures "$run_says")"
test_configure="$(configures "$test_says")"
[ "$(wc -l <<<"$run_configure")" -eq 1 ] && [ -n "$run_configure" ] ||
    fail "./scripts/run does not configure build/ once: '$run_configure'"
[ "$run_configure" = "$test_configure" ] ||
    fail "build/ differs: ./scripts/run '$run_configure', ./scripts/test '$test_configure'"
grep -qF -- "-DVRK_WERROR=ON" <<<"$test_says" || fail "./scripts/test builds nothing with -Werror"
grep -qxF "run: exec $build/bin/vrk-editor cup.tor" <<<"$run_says" ||
    fail "./scripts/run does not start build/'s editor with its arguments"

installs() { sed -n 's/^install: //p' <<<"$1" | tr ' ' '\n'; }
for package in cmake qt6-base-dev fonts-liberation2 dosbox; do
    installs "$run_says" | grep -qxF "$package" || fail "./scripts/run does not install $package"
done
for package in clang clang-tidy lintian libbenchmark-dev nasm xvfb help2man; do
    installs "$run_says" | grep -qxF "$package" && fail "./scripts/run installs $package"
    installs "$test_says" | grep -qxF "$package" || fail "./scripts/test does not install $package"
done
missing="$(comm -23 <(installs "$run_says" | sort) <(installs "$test_says" | sort))"
[ -z "$missing" ] || fail "./scripts/test does not install what ./scripts/run does: $missing"

# What CI relies on: the sanitizer suite, fuzzing, the plain suite last.
grep -qF "run: run_suite $root/build-sanitize" <<<"$test_says" || fail "no sanitizer suite"
grep -qF "scripts/fuzz" <<<"$test_says" || fail "no fuzzing"
[ "$(grep '^run: ' <<<"$test_says" | tail -n 1)" = "run: run_suite $build" ] ||
    fail "./scripts/test does not end with build/'s suite"
exit "$failed"
