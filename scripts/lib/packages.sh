# Installs the Debian packages named as arguments that are not installed yet.
# Sourced by the other scripts.
#
# The package manager's own output goes to build/install.log; the terminal
# gets one line per install, one more while another package manager holds
# its lock, and the log's tail only when installing fails.

# A test may point the log elsewhere.
DUEL_INSTALL_LOG=${DUEL_INSTALL_LOG:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build/install.log}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# How long the scripts wait for another package manager (an install in
# another terminal, the desktop's automatic updates) to let go of its locks.
APT_LOCK_TIMEOUT=600

# run_as_root WHAT COMMAND...: COMMAND as root, its output in the install log;
# on failure says what failed (WHAT: "installing cmake g++") and shows the
# log's tail, and returns the command's status.
run_as_root() {
    local what=$1 status=0
    shift
    mkdir -p "$(dirname "$DUEL_INSTALL_LOG")"
    echo "\$ $*" >>"$DUEL_INSTALL_LOG"
    as_root "$@" >>"$DUEL_INSTALL_LOG" 2>&1 </dev/null || status=$?
    [ "$status" -eq 0 ] || failed_step "$what" "$status"
    return "$status"
}

# failed_step WHAT STATUS: the one line that says what failed, then the log's end.
failed_step() {
    echo "${1^} failed (exit status $2); the end of $DUEL_INSTALL_LOG:" >&2
    tail -n 20 "$DUEL_INSTALL_LOG" >&2
}

# apt_get WHAT ARG...: apt-get ARG... as root, waiting up to APT_LOCK_TIMEOUT
# for another package manager. apt waits for dpkg's lock itself; the locks of
# the package lists and the download folder it does not wait for (apt 2.6), so
# a run that found one of them held is tried again, once a second. apt speaks
# English here, whatever the user's locale, so that its words can be read.
apt_get() {
    local what=$1 deadline=$((SECONDS + APT_LOCK_TIMEOUT)) start status
    shift
    mkdir -p "$(dirname "$DUEL_INSTALL_LOG")"
    while :; do
        say_lock_wait
        echo "\$ apt-get $*" >>"$DUEL_INSTALL_LOG"
        start=$(($(wc -c <"$DUEL_INSTALL_LOG") + 1))
        status=0
        as_root env -u LANGUAGE LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$APT_LOCK_TIMEOUT" "$@" \
            >>"$DUEL_INSTALL_LOG" 2>&1 </dev/null || status=$?
        [ "$status" -ne 0 ] || return 0
        if [ "$SECONDS" -lt "$deadline" ] && grep -q '^E: Could not get lock' < <(tail -c +"$start" "$DUEL_INSTALL_LOG"); then
            sleep 1
            continue
        fi
        failed_step "$what" "$status"
        return "$status"
    done
}

# The files whose locks apt and dpkg take, where this system's apt keeps them.
package_manager_locks() {
    local status= lists= archives=
    eval "$(apt-config shell status Dir::State::status/f lists Dir::State::lists/d archives Dir::Cache::archives/d)"
    echo "${status%/*}/lock-frontend" "${status%/*}/lock" "${lists}lock" "${archives}lock"
}

# lock_pid FILE: the process holding FILE's lock, as the kernel lists it;
# fails if none holds it. Only fcntl's locks count: they are what apt and
# dpkg take.
lock_pid() {
    local device inode id pid
    read -r device inode < <(stat -c '%D %i' "$1" 2>/dev/null) || return 1
    device=$((16#$device))
    id=$(printf '%02x:%02x:%d' $(((device >> 8) & 0xfff)) $(((device & 0xff) | ((device >> 12) & 0xfff00))) "$inode")
    pid=$(awk -v id="$id" '($2 == "POSIX" || $2 == "OFDLCK") && $6 == id { print $5; exit }' /proc/locks)
    [ -n "$pid" ] || return 1
    echo "$pid"
}

# One line when another package manager holds a lock, once for each holder.
# The holder is known by its process: its name may read otherwise next time
# (renamed, or its /proc entry unreadable for a moment).
said_lock_wait=
say_lock_wait() {
    local lock pid name
    for lock in $(package_manager_locks); do
        pid=$(lock_pid "$lock") || continue
        [ "$said_lock_wait" != "$pid" ] || return 0
        said_lock_wait=$pid
        name=$(cat "/proc/$pid/comm" 2>/dev/null) && [ -n "$name" ] || name="a program"
        echo "Waiting up to $((APT_LOCK_TIMEOUT / 60)) min for $name (process $pid) to finish with the package manager (it holds $lock)" |
            tee -a "$DUEL_INSTALL_LOG"
        return 0
    done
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
        is_installed "$package" && continue
        [ -n "${WITHOUT_RECOMMENDED[$package]:-}" ] &&
            grep -qxF "# $(absent_note "$package")" "$DUEL_INSTALL_LOG" 2>/dev/null && continue
        missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local updated=
    if recommended_among "${missing[@]}"; then
        apt_get "updating the package lists" update -qq || return
        updated=1
        leave_out_absent_recommended
        [ ${#missing[@]} -eq 0 ] && return 0
    fi
    echo "Installing ${missing[*]} $reason (details in $DUEL_INSTALL_LOG)"
    { [ -n "$updated" ] || apt_get "updating the package lists" update -qq; } &&
        apt_get "installing ${missing[*]}" install -y -qq --no-install-recommends "${missing[@]}"
}

# is_installed PACKAGE: whether dpkg has it in use: configured, or only waiting
# for triggers (a man-db or icon cache update) that do not keep it from working.
is_installed() {
    local state
    for state in $(dpkg-query -W -f='${db:Status-Status}\n' "$1" 2>/dev/null); do
        case $state in
        installed | triggers-pending | triggers-awaited) return 0 ;;
        esac
    done
    return 1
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
# libdbus and libwayland-client, which Qt's connections use, to ask the buses
# and the compositor before Qt does, and fontconfig, Qt's as well, to load its
# configuration while they answer. Where the archive has no fonts-wine, the
# window's text is in the face fontconfig puts in Tahoma's place: DejaVu Sans,
# where it is installed, is that face whatever others packages brought (a
# system without it may fall back to fonts-urw-base35's Nimbus Sans, taller
# and unhinted), so every command installs it and the checks that read the
# text's pixels see one face in every order of commands.
NATIVE_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev libx11-dev libdbus-1-dev libwayland-dev
    libfontconfig-dev fonts-wine fonts-dejavu-core)
# What its tests need on top: GoogleTest, Google Benchmark, a private X server
# driven from Python for the end-to-end test, dbus-launch, which a program
# that starts a session bus of its own would leave running, the AT-SPI
# client, registry and bus through which the screen-reader tests read the window,
# the screen reader itself, Orca, speaking through speech-dispatcher and
# espeak-ng into libao's null sink, hardening-check (devscripts) and
# objdump for the program's hardening, ss (iproute2), which reads what waits
# at a stopped bus's socket, Weston with Qt's Wayland plugin for a window on a
# live compositor, Openbox, the window manager that the window is also
# tested under, and xterm, a window no screen reader can read.
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth python3 python3-xlib dbus-x11
    python3-pyatspi at-spi2-core dbus orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
    libao4 devscripts binutils iproute2 weston qt6-wayland openbox xterm)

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
        run_as_root "adding the i386 architecture" dpkg --add-architecture i386 &&
            apt_get "updating the package lists" update -qq
    fi
}

# What scripts/test-fresh needs to make a fresh Debian 12 and keep a pristine copy.
FRESH_PACKAGES=(debootstrap zstd git)

# What making and checking the packages needs on top of the builds.
PACKAGE_PACKAGES=(dpkg-dev file desktop-file-utils appstream lintian devscripts binutils man-db)
