# What the script tests share: failures counted as they are found, and one
# verdict line at the end. Sourced.

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The verdict line; fails the test when anything failed.
verdict() {
    echo "$((failures == 0 ? 1 : 0)) passed, $((failures == 0 ? 0 : 1)) failed"
    [ "$failures" -eq 0 ]
}
