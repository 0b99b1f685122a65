#!/usr/bin/env bash
# scripts/test-windows where the archive has no Wine (Debian testing at
# times): one line of its own saying so and what to do, the status of a test
# not run, and nothing installed; where the archive has Wine it goes on to
# install it. The package manager is a stand-in (package_manager.sh) whose
# installs fail as a real one's would for a package the archive lacks.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/scripts/verdict.sh"
source "$root/tests/scripts/package_manager.sh"
source "$root/scripts/lib/wine.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

standin_package_manager "$work"

# test_windows: scripts/test-windows with the stand-ins; its output in
# $work/out, its status in $status.
test_windows() {
    status=0
    env DUEL_INSTALL_LOG="$work/install.log" FAKE_APT_FAILS=1 "$root/scripts/test-windows" \
        >"$work/out" 2>&1 </dev/null || status=$?
}

FAKE_ABSENT="wine wine32:i386" test_windows
[ "$status" -eq "$NO_WINE_STATUS" ] && pass || fail "without Wine it ended with $status, wanted $NO_WINE_STATUS"
[ "$(wc -l <"$work/out")" -eq 1 ] && pass || fail "without Wine it printed more than one line: $(head -5 "$work/out")"
grep -q 'has no Wine in its package archive.*run scripts/test-windows on Debian 12 or 13' "$work/out" &&
    pass || fail "the line does not say that there is no Wine and what to do: $(cat "$work/out")"
grep -q 'install' "$STANDIN_CALLS" && fail "without Wine it still installed: $(cat "$STANDIN_CALLS")" || pass

: >"$STANDIN_CALLS"
test_windows
[ "$status" -ne 0 ] && [ "$status" -ne "$NO_WINE_STATUS" ] && pass ||
    fail "with Wine in the archive and its install failing it ended with $status"
grep -q 'no Wine' "$work/out" && fail "with Wine in the archive it said there is none: $(cat "$work/out")" || pass
grep -q 'install.* wine ' "$STANDIN_CALLS" && pass || fail "with Wine in the archive it did not install it"

verdict
