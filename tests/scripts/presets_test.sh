#!/usr/bin/env bash
# A hand build with a preset, as README gives it, then a script, in one tree:
# the script must reuse that tree, which it cannot when the two name different
# generators. Runs the real presets and scripts on a project of a few lines, so
# that it takes seconds.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/scripts/verdict.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

cp -r "$root/CMakePresets.json" "$root/scripts" "$tree/"
mkdir "$tree/cmake"
cp "$root/cmake/mingw-w64-i686.cmake" "$tree/cmake/"
cat >"$tree/CMakeLists.txt" <<'PROJECT'
cmake_minimum_required(VERSION 3.25)
project(probe NONE)
enable_testing()
add_test(NAME probe COMMAND ${CMAKE_COMMAND} -E true)
PROJECT
cd "$tree"

for preset in default windows-x86; do
    cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" >/dev/null
    if ! DUEL_PRESET=$preset scripts/test >script.log 2>&1; then
        fail "scripts/test after 'cmake --preset $preset' in the same tree:"
        cat script.log
    fi
done

# The other scripts are too slow to run here: they must leave the generator to
# the presets as well.
if grep -rnE '^[^#]*cmake .*(-G|--generator)' scripts; then
    fail "a script names a generator of its own (above)"
fi
verdict
