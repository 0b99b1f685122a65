#!/usr/bin/env bash
# The program as built carries Debian's hardening: hardening-check's own
# verdict on the PIE, stack protector, fortified calls, read-only relocations
# and immediate binding, and control-flow protection seen in the code itself.
# hardening-check looks for the latter in a GNU property note that no program
# linked on Debian 12 gets, since its C start files carry none; every function
# compiled with -fcf-protection still starts with endbr64.
# usage: hardening_test.sh BINARY [BUILD_TYPE]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/scripts/verdict.sh"
source "$root/scripts/lib/hardening.sh"
binary=$1

options=()
# glibc fortifies only optimised code.
[ "${2:-}" = Debug ] && options+=(--nofortify)
# A failure's report lists the ignored lines too; control flow is checked below.
report=$(hardening_check "${options[@]}" "$binary" 2>&1) && pass || fail "hardening-check finds $(grep -v '(ignored)$' <<<"$report")"

case $(uname -m) in
x86_64 | i?86)
    main_entry=$(objdump -d --no-show-raw-insn --disassemble=main "$binary" |
        awk '/<main>:/ { getline; print $2; exit }')
    [ "$main_entry" = endbr64 ] || [ "$main_entry" = endbr32 ] && pass ||
        fail "main starts with '$main_entry', not endbr64: built without -fcf-protection"
    ;;
esac
verdict
