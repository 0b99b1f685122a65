# The python3 that CMake chose for a configured preset's tree: one that
# imports what the screenshots and benchmarks need (cmake/DuelPython.cmake).
# Sourced by the scripts that run Python, from the project's folder.

# The harness that the checks and benchmarks import by name (tests/harness).
export PYTHONPATH="$PWD/tests${PYTHONPATH:+:$PYTHONPATH}"

# preset_python PRESET
preset_python() {
    local python
    python=$(sed -n 's/^Python3_EXECUTABLE:FILEPATH=//p' "build/$1/CMakeCache.txt")
    [ -n "$python" ] || echo "build/$1 has no python3 that imports the modules it needs" >&2
    echo "$python"
}
