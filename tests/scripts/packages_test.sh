#!/usr/bin/env bash
# What a first run shows of installing: one line saying what and why, the
# package manager's output in the log, and the log's tail only on failure.
# The package manager is replaced by fakes that print as much as a real one.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/scripts/verdict.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/bin"
cat >"$work/bin/apt-get" <<'FAKE'
#!/bin/sh
for i in $(seq 300); do echo "Unpacking package-$i ..."; done
[ "$1" = update ] || [ -z "${FAKE_APT_FAILS:-}" ] || { echo "E: Unable to locate package"; exit 100; }
FAKE
cat >"$work/bin/dpkg-query" <<'FAKE'
#!/bin/sh
[ -n "${FAKE_INSTALLED:-}" ] && printf 'install ok installed'
FAKE
cat >"$work/bin/dpkg" <<'FAKE'
#!/bin/sh
[ "$1" = --print-foreign-architectures ] || for i in $(seq 50); do echo "dpkg: line $i"; done
FAKE
# The archive has every package but those named in FAKE_ABSENT; as the real
# one, it writes its version table after the candidate.
cat >"$work/bin/apt-cache" <<'FAKE'
#!/bin/sh
case " ${FAKE_ABSENT:-} " in
*" $2 "*) printf '%s:\n  Installed: (none)\n  Candidate: (none)\n' "$2" ;;
*) printf '%s:\n  Installed: (none)\n  Candidate: 1.0-1\n' "$2" ;;
esac
sleep 0.2
printf '  Version table:\n     1.0-1 500\n'
FAKE
printf '#!/bin/sh\necho 0\n' >"$work/bin/id"
chmod +x "$work/bin/"*

# Runs ensure_packages or ensure_i386_architecture with the fakes, in the
# scripts' own shell options; its output in $work/out, its status in $status.
run() {
    status=0
    env PATH="$work/bin:$PATH" DUEL_INSTALL_LOG="$work/install.log" \
        bash -euo pipefail -c 'source "$0/scripts/lib/packages.sh" && "$@"' "$root" "$@" >"$work/out" 2>&1 || status=$?
}

rm -f "$work/install.log"
run ensure_packages "to build Duel" cmake g++
[ "$status" -eq 0 ] || fail "a successful install returned $status"
[ "$(wc -l <"$work/out")" -eq 1 ] || fail "a successful install printed more than one line: $(head -5 "$work/out")"
grep -q '^Installing cmake g++ to build Duel' "$work/out" || fail "the line does not say what and why: $(cat "$work/out")"
[ "$(grep -c Unpacking "$work/install.log")" -eq 600 ] || fail "the log lacks the package manager's output"

rm -f "$work/install.log"
FAKE_APT_FAILS=1 run ensure_packages "to build Duel" no-such-package
[ "$status" -ne 0 ] || fail "a failed install returned 0"
grep -q 'E: Unable to locate package' "$work/out" || fail "a failed install hides the error: $(cat "$work/out")"
grep -q 'Unpacking package-1 ' "$work/out" && fail "a failed install shows more than the log's tail"
[ "$(wc -l <"$work/out")" -le 25 ] || fail "a failed install printed $(wc -l <"$work/out") lines"

FAKE_INSTALLED=1 run ensure_packages "to build Duel" cmake
[ -s "$work/out" ] && fail "nothing to install, yet it printed: $(cat "$work/out")"

# A package the program only recommends, missing from the archive: the rest
# is installed, and what its absence means is said once, not on the next run.
rm -f "$work/install.log"
FAKE_ABSENT=fonts-wine run ensure_packages "to build Duel" cmake fonts-wine
[ "$status" -eq 0 ] || fail "an absent recommended package made the install return $status"
grep -q '^Installing cmake to build Duel' "$work/out" || fail "the rest was not installed: $(cat "$work/out")"
[ "$(grep -c 'fonts-wine is not in .*Tahoma' "$work/out")" -eq 1 ] ||
    fail "the absent font is not named once with what it means: $(cat "$work/out")"
[ "$(wc -l <"$work/out")" -eq 2 ] || fail "an absent recommended package printed: $(head -5 "$work/out")"
FAKE_ABSENT=fonts-wine run ensure_packages "to build Duel" fonts-wine
[ -s "$work/out" ] && fail "the absent font was announced again: $(cat "$work/out")"
rm -f "$work/install.log"
run ensure_packages "to build Duel" cmake fonts-wine
grep -q '^Installing cmake fonts-wine to build Duel' "$work/out" ||
    fail "a recommended package the archive has was not installed: $(cat "$work/out")"
FAKE_ABSENT=no-such-package FAKE_APT_FAILS=1 run ensure_packages "to build Duel" no-such-package
[ "$status" -ne 0 ] || fail "a required package missing from the archive was left out: status $status"

run ensure_i386_architecture "for Wine's 32-bit half"
[ "$status" -eq 0 ] || fail "adding the architecture returned $status"
[ "$(wc -l <"$work/out")" -eq 1 ] || fail "adding the architecture printed: $(head -5 "$work/out")"
grep -q "i386 architecture for Wine's 32-bit half" "$work/out" || fail "the line does not say what and why"

verdict
