# The Python that runs the end-to-end tests and the scripts' screenshots: the
# first python3 that imports what they need. The scripts install those modules
# as Debian packages, which only Debian's python3 sees; another python3 earlier
# on the PATH (pyenv, a virtualenv) would not.
set(duel_python_modules Xlib)
if(CMAKE_CROSSCOMPILING AND DUEL_BUILD_TESTS)
    list(APPEND duel_python_modules pefile)
endif()
list(JOIN duel_python_modules ", " duel_python_imports)

function(duel_python_imports_all result candidate)
    execute_process(COMMAND ${candidate} -c "import ${duel_python_imports}"
        RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(NOT status EQUAL 0)
        set(${result} FALSE PARENT_SCOPE)
    endif()
endfunction()

find_program(Python3_EXECUTABLE NAMES python3 VALIDATOR duel_python_imports_all
    DOC "A Python 3 that imports ${duel_python_imports}")
if(NOT Python3_EXECUTABLE)
    # Searched again at the next configure, once the modules may be installed.
    unset(Python3_EXECUTABLE CACHE)
    if(DUEL_BUILD_TESTS)
        message(WARNING "No python3 here imports ${duel_python_imports}: the end-to-end tests will fail")
    endif()
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The harness the Python tests import by name, tests/harness, on the Python
# path of every test of the calling directory, however late in it added.
function(duel_tests_import_the_harness)
    cmake_language(DEFER CALL duel_harness_on_the_tests_path)
endfunction()

function(duel_harness_on_the_tests_path)
    get_property(tests DIRECTORY PROPERTY TESTS)
    set_property(TEST ${tests} APPEND PROPERTY ENVIRONMENT_MODIFICATION
        "PYTHONPATH=path_list_prepend:${PROJECT_SOURCE_DIR}/tests")
endfunction()

# One test per case of a script's table (tests/harness/cases.py), named
# PREFIX.CASE and running SCRIPT --case CASE ARGUMENT...; their names go in
# OUT. The script names its cases as CMake configures, which it does again
# whenever the script changes, so a row added there is a test with no edit
# here. Where this Python cannot list them, one test PREFIX runs them all.
function(duel_add_case_tests out prefix script)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${PROJECT_SOURCE_DIR}/tests
            ${Python3_EXECUTABLE} ${script} --list
        OUTPUT_VARIABLE cases ERROR_VARIABLE error RESULT_VARIABLE status
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0 OR cases STREQUAL "")
        message(WARNING "${script} --list failed, so its cases run as one test, ${prefix}: ${error}")
        add_test(NAME ${prefix} COMMAND ${Python3_EXECUTABLE} ${script} ${ARGN})
        set(${out} ${prefix} PARENT_SCOPE)
        return()
    endif()
    string(REPLACE "\n" ";" cases "${cases}")
    set(names)
    foreach(case IN LISTS cases)
        add_test(NAME ${prefix}.${case}
            COMMAND ${Python3_EXECUTABLE} ${script} --case ${case} ${ARGN})
        list(APPEND names ${prefix}.${case})
    endforeach()
    set(${out} ${names} PARENT_SCOPE)
endfunction()
