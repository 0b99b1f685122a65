# The program alone, in the default preset's tree: what scripts/run and
# scripts/valgrind build. A new tree is configured without the tests and
# benchmarks, and so without their libraries; scripts/test, or a hand
# 'cmake --preset default', turns them on in the same tree, and from then on
# the program is built in the tree as that left it, so that scripts/test or
# scripts/check running beside keeps its tests. Sourced.

build_program() {
    cmake --preset default -DDUEL_BUILD_TESTS="$(tree_option DUEL_BUILD_TESTS)" \
        -DDUEL_BUILD_BENCH="$(tree_option DUEL_BUILD_BENCH)" >/dev/null
    cmake --build --preset default --target duel
}

# tree_option NAME: the option's value in the default tree, OFF if it has none.
tree_option() {
    local value
    value=$(sed -n "s/^$1:BOOL=//p" build/default/CMakeCache.txt 2>/dev/null) || true
    echo "${value:-OFF}"
}
