# hardening-check as Duel's builds are checked, with the options this
# hardening-check has. Sourced.
#
# Not asked for: the control-flow line, which looks for the CET note of the
# GNU property section that no program linked on Debian 12 gets, since its C
# start files carry none (tests/scripts/hardening_test.sh checks the code
# itself instead); and ARM64's branch protection, which hardening-check 2.25
# asks of every architecture and Duel's build does not claim on any. Older
# hardening-checks neither ask for it nor know the option.

# hardening_check [OPTION...] BINARY...
hardening_check() {
    local options=(--quiet --nocfprotection) help
    # Read whole: grep -q would stop reading, and pipefail count the writer's SIGPIPE.
    help=$(hardening-check --help 2>&1)
    [[ $help != *--nobranchprotection* ]] || options+=(--nobranchprotection)
    hardening-check "${options[@]}" "$@"
}
