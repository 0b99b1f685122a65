# Installs the Debian packages named as arguments that are not installed yet.
# Sourced by the other scripts.

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What the native program needs to build and run.
NATIVE_PACKAGES=(cmake ninja-build g++ qt6-base-dev fonts-wine)
# What its tests need on top: GoogleTest, Google Benchmark, a private X server
# driven from Python for the end-to-end test, dbus-launch, which a program
# that starts a session bus of its own would leave running, and the AT-SPI
# client, registry and bus through which the screen-reader tests read the window.
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth python3 python3-xlib dbus-x11
    python3-pyatspi at-spi2-core dbus)

# What the Windows cross-build and its tests under Wine need.
WINDOWS_PACKAGES=(cmake ninja-build g++-mingw-w64-i686-posix googletest wine wine32:i386 fonts-wine
    xvfb xauth python3 python3-xlib python3-pefile)

# Wine's 32-bit half comes from the i386 architecture.
ensure_i386_architecture() {
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        as_root dpkg --add-architecture i386
        as_root apt-get update -qq
    fi
}

# What making and checking the packages needs on top of the builds.
PACKAGE_PACKAGES=(dpkg-dev file desktop-file-utils appstream)
