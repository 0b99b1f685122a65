#!/usr/bin/env bash
# A hand build with a preset, as README gives it, then a script, in one tree:
# the script must reuse that tree, which it cannot when the two name different
# generators. And scripts/run first on a machine without the test libraries,
# then scripts/test in the same tree: the first builds only the program, the
# second the tests too; then scripts/run again, which must leave that tree's
# tests on for a scripts/test or scripts/check beside it. Runs the real
# presets and scripts on a project of a few lines, so that it takes seconds,
# with a stand-in package manager that has every package installed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/scripts/verdict.sh"
source "$root/tests/scripts/package_manager.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
standin_package_manager "$tree/package-manager"
export FAKE_STATUS=installed

cp -r "$root/CMakePresets.json" "$root/scripts" "$tree/"
mkdir "$tree/cmake"
cp "$root/cmake/mingw-w64-i686.cmake" "$tree/cmake/"
cat >"$tree/CMakeLists.txt" <<'PROJECT'
cmake_minimum_required(VERSION 3.25)
project(probe NONE)
option(DUEL_BUILD_TESTS "" ON)
option(DUEL_BUILD_BENCH "" ON)
# The program: a script that says it ran.
file(WRITE ${CMAKE_BINARY_DIR}/app/duel "#!/bin/sh\necho the probe ran\n")
file(CHMOD ${CMAKE_BINARY_DIR}/app/duel PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
add_custom_target(duel)
# As a fresh machine is until scripts/test installs GoogleTest and Google Benchmark.
if((DUEL_BUILD_TESTS OR DUEL_BUILD_BENCH) AND NOT EXISTS ${CMAKE_SOURCE_DIR}/test-libraries)
    message(FATAL_ERROR "Could NOT find GTest")
endif()
if(DUEL_BUILD_TESTS)
    enable_testing()
    add_test(NAME probe COMMAND ${CMAKE_COMMAND} -E true)
endif()
PROJECT
cd "$tree"

if DISPLAY=:probe scripts/run >script.log 2>&1 </dev/null; then
    pass
else
    fail "scripts/run without the test libraries:"
    cat script.log
fi
touch test-libraries
DUEL_PRESET=default scripts/test >script.log 2>&1 || true
grep -q 'tests passed, 0 tests failed out of 1$' script.log && pass || {
    fail "scripts/test after scripts/run in the same tree ran not the one test:"
    cat script.log
}
DISPLAY=:probe scripts/run >script.log 2>&1 </dev/null && pass || {
    fail "scripts/run after scripts/test:"
    cat script.log
}
grep -qx 'DUEL_BUILD_TESTS:BOOL=ON' build/default/CMakeCache.txt && pass ||
    fail "scripts/run took the tests out of the tree that scripts/test made: $(grep DUEL_BUILD build/default/CMakeCache.txt)"
rm -rf build

for preset in default windows-x86; do
    cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" >/dev/null
    if DUEL_PRESET=$preset scripts/test >script.log 2>&1; then
        pass
    else
        fail "scripts/test after 'cmake --preset $preset' in the same tree:"
        cat script.log
    fi
done

# The other scripts are too slow to run here: they must leave the generator to
# the presets as well.
if grep -rnE '^[^#]*cmake .*(-G|--generator)' scripts; then
    fail "a script names a generator of its own (above)"
else
    pass
fi
[ -s "$STANDIN_CALLS" ] && fail "the scripts ran apt-get with every package installed: $(cat "$STANDIN_CALLS")" || pass
verdict
