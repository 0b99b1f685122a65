# What the script tests share: each check counted as it is made, and one
# verdict line at the end. A check reads `CONDITION && pass || fail WHY`, or
# `CONDITION && fail WHY || pass` for what must not hold; pass and fail both
# return 0, so that exactly one of them counts. Sourced.

passed=0
failures=0
pass() {
    passed=$((passed + 1))
}
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The verdict line; fails the test when anything failed, or nothing was checked.
verdict() {
    if [ $((passed + failures)) -eq 0 ]; then
        fail "no check was made"
    fi
    echo "$passed passed, $failures failed"
    [ "$failures" -eq 0 ]
}
