# Shared by the project's scripts: installs what is missing and builds.
# Sourced, not run.
#
# VRK_DRY_RUN=1 makes the scripts say what they would install, configure, build and run, one
# line each, and do none of it.

VRK_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# What building and running the editor need: the compiler, CMake, Qt with its charts (whose CMake
# files need those of Qt OpenGL, which Debian does not pull in), SDL2_image
# (which reads the pictures), the windows' fonts, and DOSBox, which runs the game's DOS compiler
# tools.
VRK_RUN_PACKAGES=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libgl-dev
    libsdl2-image-dev libxxhash-dev
    fonts-liberation2
    dosbox
)
# Everything: the above, and what the tests, benchmarks, fuzzing, checks and packaging need.
VRK_PACKAGES=(
    "${VRK_RUN_PACKAGES[@]}"
    libbenchmark-dev
    xvfb xauth openbox xdotool
    desktop-file-utils
    help2man lintian appstream dpkg-dev fakeroot file libglib2.0-bin shared-mime-info man-db
    clang libclang-rt-dev clang-format clang-tidy
    strace time util-linux
    nasm
    imagemagick
    wine
    at-spi2-core dbus-bin dbus-daemon
)
# The options of build/, the same for ./scripts/run and ./scripts/test: either then finds the
# other's build up to date. Warnings stay warnings here, so that a newer compiler cannot stop a
# user's first run; ./scripts/test makes them errors in a build folder of its own.
VRK_BUILD_OPTIONS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVRK_WERROR=OFF)

vrk_dry_run() {
    [ -n "${VRK_DRY_RUN:-}" ]
}

# vrk_run COMMAND...: runs it, or in a dry run says so.
vrk_run() {
    if vrk_dry_run; then
        echo "run: $*"
    else
        "$@"
    fi
}

vrk_install_missing() {
    if vrk_dry_run; then
        echo "install: $*"
        return 0
    fi
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    else
        echo "Missing packages. Run:" >&2
        echo "  sudo apt-get install ${missing[*]}" >&2
        return 1
    fi
}

# vrk_build DIR [cmake options...]: configures DIR and builds everything in it.
vrk_build() {
    local dir="$1"
    shift
    vrk_configure "$dir" "$@" && vrk_compile "$dir"
}

# vrk_configure DIR [cmake options...]
vrk_configure() {
    local dir="$1"
    shift
    if vrk_dry_run; then
        echo "configure $dir: $*"
        return 0
    fi
    cmake -S "$VRK_ROOT" -B "$dir" "$@" >/dev/null
}

# vrk_compile DIR [TARGET...]: builds the targets, or everything.
vrk_compile() {
    local dir="$1"
    shift
    if vrk_dry_run; then
        echo "build $dir: ${*:-all}"
        return 0
    fi
    local targets=()
    [ $# -eq 0 ] || targets=(--target "$@")
    cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}"
}

# vrk_build_main [TARGET...]: build/ with VRK_BUILD_OPTIONS; the targets, or everything.
vrk_build_main() {
    vrk_configure "$VRK_ROOT/build" "${VRK_BUILD_OPTIONS[@]}" && vrk_compile "$VRK_ROOT/build" "$@"
}

# Fails, naming the files, when a source file drifts from .clang-format.
vrk_check_format() {
    local files
    mapfile -t files < <(git -C "$VRK_ROOT" ls-files '*.cpp' '*.h')
    (cd "$VRK_ROOT" && clang-format --dry-run --Werror "${files[@]}")
}
