# A private Wine prefix for this run, removed with its wineserver on exit, so
# nothing left from an earlier run can pass a test. Sourced by the scripts.

# The releases whose archive has Wine, where the Windows tests must run; on
# another, scripts/test-windows exits with NO_WINE_STATUS if it has none.
WINE_RELEASES=(bookworm trixie)
NO_WINE_STATUS=77

# must_run_windows_tests RELEASE: whether RELEASE is one of WINE_RELEASES.
must_run_windows_tests() {
    [[ " ${WINE_RELEASES[*]} " == *" $1 "* ]]
}

start_private_wine() {
    wine_work=$(mktemp -d)
    export WINEPREFIX=$wine_work/prefix
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    export WINEDEBUG=-all
    trap stop_private_wine EXIT

    # Wine's desktop process starts with the first Wine program and keeps that
    # program's display; started with none, it leaves every later window without
    # a driver. So the session has a display of its own; each window test still
    # shows the program in a private Xvfb.
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1920x1080x24 3>"$wine_work/display" >/dev/null 2>&1 </dev/null &
    wine_xvfb=$!
    until [ -s "$wine_work/display" ]; do
        kill -0 "$wine_xvfb" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
        sleep 0.1
    done
    export DISPLAY=:$(head -n 1 "$wine_work/display")

    # A persistent wineserver started here, with its output nowhere, so that no
    # Wine process holds the build's or CTest's output pipes open.
    mkdir -p "$WINEPREFIX"
    wineserver -p >/dev/null 2>&1 </dev/null
    wine cmd /c exit 0 >/dev/null 2>&1 </dev/null
    # Wine's desktop process ends a second after its last program, and the
    # next program to start it hands it its stderr: CTest then waits on that
    # test's output until the session is next idle, minutes for a test that
    # took none. A program reading this shell's pipe keeps the desktop, with
    # its output nowhere, in use until the run ends.
    exec {wine_desktop_keeper}> >(exec wine cmd /c "set /p line=" >/dev/null 2>&1)
    # Debian's Wine does not read its own Tahoma: put it where Windows keeps fonts.
    cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
}

stop_private_wine() {
    [ -z "${wine_desktop_keeper:-}" ] || exec {wine_desktop_keeper}>&-
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    kill "$wine_xvfb" 2>/dev/null || true
    rm -rf "$wine_work"
}
