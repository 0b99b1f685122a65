# The program alone, in the default preset's tree: what scripts/run and
# scripts/valgrind build, without the tests and benchmarks and so without
# their libraries. scripts/test, or a hand 'cmake --preset default', turns
# them back on in the same tree. Sourced.

build_program() {
    cmake --preset default -DDUEL_BUILD_TESTS=OFF -DDUEL_BUILD_BENCH=OFF >/dev/null
    cmake --build --preset default --target duel
}
