# Shared by the project's scripts: installs what is missing and builds.
# Sourced, not run.

VRK_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VRK_PACKAGES=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libbenchmark-dev
    xvfb xauth openbox xdotool
    fonts-liberation2
    desktop-file-utils
    help2man lintian appstream dpkg-dev fakeroot file libglib2.0-bin shared-mime-info man-db
    clang libclang-rt-dev clang-format clang-tidy
    strace time util-linux
    nasm dosbox
)

vrk_install_missing() {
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

# vrk_build DIR [cmake options...]
vrk_build() {
    local dir="$1"
    shift
    cmake -S "$VRK_ROOT" -B "$dir" "$@" >/dev/null &&
        cmake --build "$dir" --parallel "$(nproc)"
}

# Fails, naming the files, when a source file drifts from .clang-format.
vrk_check_format() {
    local files
    mapfile -t files < <(git -C "$VRK_ROOT" ls-files '*.cpp' '*.h')
    (cd "$VRK_ROOT" && clang-format --dry-run --Werror "${files[@]}")
}
