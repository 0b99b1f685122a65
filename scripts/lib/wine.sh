# A private Wine prefix for this run, removed with its wineserver on exit, so
# nothing left from an earlier run can pass a test. Sourced by the scripts.

start_private_wine() {
    wine_work=$(mktemp -d)
    export WINEPREFIX=$wine_work/prefix
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    export WINEDEBUG=-all
    trap stop_private_wine EXIT
    # A persistent wineserver started here, with its output nowhere, so that no
    # Wine process holds the build's or CTest's output pipes open.
    mkdir -p "$WINEPREFIX"
    wineserver -p >/dev/null 2>&1 </dev/null
    wine cmd /c exit 0 >/dev/null 2>&1 </dev/null
    # Debian's Wine does not read its own Tahoma: put it where Windows keeps fonts.
    cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
}

stop_private_wine() {
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$wine_work"
}
