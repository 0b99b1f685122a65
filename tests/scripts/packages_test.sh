#!/usr/bin/env bash
# What a first run shows of installing: one line saying what and why, the
# package manager's output in the log, and the log's tail only on failure.
# The package manager is a stand-in (package_manager.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/scripts/verdict.sh"
source "$root/tests/scripts/package_manager.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

standin_package_manager "$work"

# Runs ensure_packages or ensure_i386_architecture with the stand-ins, in the
# scripts' own shell options; its output in $work/out, its status in $status.
run() {
    start_run "$@"
    finish_run
}

# start_run ARG...: run in the background; finish_run waits for it. Its
# status is written to $work/status as it ends.
start_run() {
    rm -f "$work/status"
    : >"$work/out"
    {
        local ended=0
        env DUEL_INSTALL_LOG="$work/install.log" \
            bash -euo pipefail -c 'source "$0/scripts/lib/packages.sh" && "$@"' "$root" "$@" >"$work/out" 2>&1 || ended=$?
        echo "$ended" >"$work/status"
    } &
    running=$!
}
finish_run() {
    wait "$running"
    status=$(cat "$work/status")
}

rm -f "$work/install.log"
run ensure_packages "to build Duel" cmake g++
[ "$status" -eq 0 ] && pass || fail "a successful install returned $status"
[ "$(wc -l <"$work/out")" -eq 1 ] && pass || fail "a successful install printed more than one line: $(head -5 "$work/out")"
grep -q '^Installing cmake g++ to build Duel' "$work/out" && pass || fail "the line does not say what and why: $(cat "$work/out")"
[ "$(grep -c Unpacking "$work/install.log")" -eq 600 ] && pass || fail "the log lacks the package manager's output"

rm -f "$work/install.log"
FAKE_APT_FAILS=1 run ensure_packages "to build Duel" no-such-package
[ "$status" -ne 0 ] && pass || fail "a failed install returned 0"
grep -q 'E: Unable to locate package' "$work/out" && pass || fail "a failed install hides the error: $(cat "$work/out")"
grep -q '^Installing no-such-package failed' "$work/out" && pass || fail "a failed install does not say what failed: $(cat "$work/out")"
grep -q 'Unpacking package-1 ' "$work/out" && fail "a failed install shows more than the log's tail" || pass
[ "$(wc -l <"$work/out")" -le 25 ] && pass || fail "a failed install printed $(wc -l <"$work/out") lines"

# Another package manager holding a lock (an install in another terminal, the
# automatic updates): the install waits for it, saying once what it waits
# for, and goes on once it lets go. apt-get update takes the lists' lock, an
# install dpkg's frontend lock, waiting for it, and the download folder's.
# Each is held until apt-get has found it held, so that the script's wait
# for it is what lets the install through; a lock apt-get does not wait for
# is held over two more tries after its holder's name changed, and the
# holder is still told once. The user reads Polish, as apt then does.
for lock in dpkg/lock-frontend lists/lock archives/lock; do
    rm -f "$work/install.log"
    : >"$STANDIN_CALLS"
    : >"$STANDIN_LOCKS"
    hold_lock "$work/$lock"
    holder=$lock_holder_PID
    LANG=pl_PL.UTF-8 start_run ensure_packages "to build Duel" cmake g++
    until grep -q '^Waiting' "$work/out" || [ -e "$work/status" ]; do sleep 0.1; done
    until [ "$(lock_found_held "$work/$lock")" -ge 1 ] || [ -e "$work/status" ]; do sleep 0.1; done
    if grep -q "^refused $work/$lock\$" "$STANDIN_LOCKS"; then
        rename_holder
        tries=$(lock_found_held "$work/$lock")
        until [ "$(lock_found_held "$work/$lock")" -ge $((tries + 2)) ] || [ -e "$work/status" ]; do sleep 0.1; done
    fi
    release_lock
    finish_run
    [ "$status" -eq 0 ] && pass || fail "an install while $lock was held returned $status: $(cat "$work/out")"
    grep -q "^Waiting up to 10 min for .*(process $holder) .*(it holds $work/$lock)\$" "$work/out" && pass ||
        fail "an install while $lock was held did not say what it waits for: $(cat "$work/out")"
    [ "$(wc -l <"$work/out")" -eq 2 ] && pass || fail "an install while $lock was held printed: $(head -5 "$work/out")"
    grep -v -- '-o DPkg::Lock::Timeout=600 ' "$STANDIN_CALLS" &&
        fail "apt-get was not given the lock's time-out (above)" || pass
done

# dpkg's states of a package in use, and of one that is not (yet).
for state in installed triggers-pending triggers-awaited; do
    : >"$STANDIN_CALLS"
    FAKE_STATUS=$state run ensure_packages "to build Duel" cmake
    [ -s "$work/out" ] && fail "cmake $state counts as missing: $(cat "$work/out")" || pass
    [ -s "$STANDIN_CALLS" ] && fail "cmake $state, yet apt-get ran: $(cat "$STANDIN_CALLS")" || pass
done
for state in unpacked half-configured half-installed config-files; do
    FAKE_STATUS=$state run ensure_packages "to build Duel" cmake
    grep -q '^Installing cmake to build Duel' "$work/out" && pass || fail "cmake $state counts as installed: $(cat "$work/out")"
done

# A package the program only recommends, missing from the archive: the rest
# is installed, and what its absence means is said once, not on the next run.
rm -f "$work/install.log"
FAKE_ABSENT=fonts-wine run ensure_packages "to build Duel" cmake fonts-wine
[ "$status" -eq 0 ] && pass || fail "an absent recommended package made the install return $status"
grep -q '^Installing cmake to build Duel' "$work/out" && pass || fail "the rest was not installed: $(cat "$work/out")"
[ "$(grep -c 'fonts-wine is not in .*Tahoma' "$work/out")" -eq 1 ] && pass ||
    fail "the absent font is not named once with what it means: $(cat "$work/out")"
[ "$(wc -l <"$work/out")" -eq 2 ] && pass || fail "an absent recommended package printed: $(head -5 "$work/out")"
FAKE_ABSENT=fonts-wine run ensure_packages "to build Duel" fonts-wine
[ -s "$work/out" ] && fail "the absent font was announced again: $(cat "$work/out")" || pass
rm -f "$work/install.log"
run ensure_packages "to build Duel" cmake fonts-wine
grep -q '^Installing cmake fonts-wine to build Duel' "$work/out" && pass ||
    fail "a recommended package the archive has was not installed: $(cat "$work/out")"
FAKE_ABSENT=no-such-package FAKE_APT_FAILS=1 run ensure_packages "to build Duel" no-such-package
[ "$status" -ne 0 ] && pass || fail "a required package missing from the archive was left out: status $status"

run ensure_i386_architecture "for Wine's 32-bit half"
[ "$status" -eq 0 ] && pass || fail "adding the architecture returned $status"
[ "$(wc -l <"$work/out")" -eq 1 ] && pass || fail "adding the architecture printed: $(head -5 "$work/out")"
grep -q "i386 architecture for Wine's 32-bit half" "$work/out" && pass || fail "the line does not say what and why"

verdict
