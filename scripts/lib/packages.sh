# Installs the Debian packages named as arguments that are not installed yet.
# Sourced by the other scripts.
#
# The package manager's own output goes to build/install.log; the terminal
# gets one line per install, and the log's tail only when installing fails.

# A test may point the log elsewhere.
DUEL_INSTALL_LOG=${DUEL_INSTALL_LOG:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build/install.log}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Runs a command as root with its output in the install log; on failure shows
# the log's tail and returns the command's status.
install_step() {
    mkdir -p "$(dirname "$DUEL_INSTALL_LOG")"
    echo "\$ $*" >>"$DUEL_INSTALL_LOG"
    local status=0
    as_root "$@" >>"$DUEL_INSTALL_LOG" 2>&1 </dev/null || status=$?
    if [ "$status" -ne 0 ]; then
        echo "Installing failed (exit status $status); the end of $DUEL_INSTALL_LOG:" >&2
        tail -n 20 "$DUEL_INSTALL_LOG" >&2
    fi
    return "$status"
}

# What the program does without a package that its .deb only recommends, for
# a Debian whose archive lacks it.
declare -A WITHOUT_RECOMMENDED=(
    [fonts-wine]="the window's text is in the desktop's sans face instead of Tahoma, slightly larger"
)

# The note that a recommended package is not in the archive; the install log
# keeps it, so that it is said once and the archive is not asked again.
absent_note() {
    echo "$1 is not in this system's package archive: ${WITHOUT_RECOMMENDED[$1]}"
}

# Whether apt has a version of the package to install. Read whole: a reader
# that stops at the match would have apt-cache die of SIGPIPE, which the
# scripts' pipefail counts as a failure.
in_archive() {
    local policy
    policy=$(apt-cache policy "$1" 2>/dev/null)
    [[ $policy =~ Candidate:\ [^\(] ]]
}

# ensure_packages REASON PACKAGE...: REASON says in a few words what they are for.
# A package the program only recommends is left out where the archive lacks it.
ensure_packages() {
    local reason=$1
    shift
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' && continue
        [ -n "${WITHOUT_RECOMMENDED[$package]:-}" ] &&
            grep -qxF "# $(absent_note "$package")" "$DUEL_INSTALL_LOG" 2>/dev/null && continue
        missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local updated=
    if recommended_among "${missing[@]}"; then
        install_step apt-get update -qq || return
        updated=1
        leave_out_absent_recommended
        [ ${#missing[@]} -eq 0 ] && return 0
    fi
    echo "Installing ${missing[*]} $reason (details in $DUEL_INSTALL_LOG)"
    { [ -n "$updated" ] || install_step apt-get update -qq; } &&
        install_step env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Whether any of the packages is one the program only recommends.
recommended_among() {
    local package
    for package in "$@"; do
        [ -z "${WITHOUT_RECOMMENDED[$package]:-}" ] || return 0
    done
    return 1
}

# Drops from ensure_packages' missing list each recommended package that the
# archive lacks, saying what that means.
leave_out_absent_recommended() {
    local kept=() package
    for package in "${missing[@]}"; do
        if [ -n "${WITHOUT_RECOMMENDED[$package]:-}" ] && ! in_archive "$package"; then
            absent_note "$package"
            echo "# $(absent_note "$package")" >>"$DUEL_INSTALL_LOG"
        else
            kept+=("$package")
        fi
    done
    missing=("${kept[@]}")
}

# What the native program needs to build and run; Xlib, which Qt's X11 platform
# loads anyway, for its own word on a broken X connection and for Xft.dpi, and
# libdbus, which Qt's bus connections use, to ask the buses before Qt does.
NATIVE_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev libx11-dev libdbus-1-dev fonts-wine)
# What its tests need on top: GoogleTest, Google Benchmark, a private X server
# driven from Python for the end-to-end test, dbus-launch, which a program
# that starts a session bus of its own would leave running, the AT-SPI
# client, registry and bus through which the screen-reader tests read the window,
# the screen reader itself, Orca, speaking through speech-dispatcher and
# espeak-ng into libao's null sink, hardening-check (devscripts) and
# objdump for the program's hardening, and Openbox, the window manager that
# the window is also tested under.
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth python3 python3-xlib dbus-x11
    python3-pyatspi at-spi2-core dbus orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
    libao4 devscripts binutils openbox)

# What scripts/valgrind needs to run the end-to-end check under memcheck.
VALGRIND_PACKAGES=(valgrind xvfb xauth python3 python3-xlib)

# What the Windows cross-build and its tests under Wine need, Openbox among
# them for the window under a window manager.
WINDOWS_PACKAGES=(cmake ninja-build g++-mingw-w64-i686-posix googletest wine wine32:i386 fonts-wine
    xvfb xauth python3 python3-xlib python3-pefile openbox)

# Wine's 32-bit half comes from the i386 architecture.
# ensure_i386_architecture REASON
ensure_i386_architecture() {
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        echo "Adding the i386 architecture $1 (details in $DUEL_INSTALL_LOG)"
        install_step dpkg --add-architecture i386 && install_step apt-get update -qq
    fi
}

# What scripts/test-fresh needs to make a fresh Debian 12 and keep a pristine copy.
FRESH_PACKAGES=(debootstrap zstd git)

# What making and checking the packages needs on top of the builds.
PACKAGE_PACKAGES=(dpkg-dev file desktop-file-utils appstream lintian devscripts binutils man-db)
