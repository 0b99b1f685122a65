# GoogleTest from the system: the installed package natively, its sources
# built for the target when cross-building (no prebuilt library fits there).
include(GoogleTest)

# duel_add_gtests(TARGET [NO_PRETTY_VALUES] WINE_TIMEOUT SECONDS [PROPERTIES ...]):
# natively each case is a CTest test of its own. Under Wine the binary runs
# once, as one test with its own time-out: one Wine start for all its cases
# instead of one each, and none at CTest's start to list them; GoogleTest's
# summary in the output still names each failing case.
function(duel_add_gtests target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "NO_PRETTY_VALUES" "WINE_TIMEOUT" "PROPERTIES")
    if(NOT CMAKE_CROSSCOMPILING)
        set(pretty_values)
        if(arg_NO_PRETTY_VALUES)
            set(pretty_values NO_PRETTY_VALUES)
        endif()
        set(properties)
        if(arg_PROPERTIES)
            set(properties PROPERTIES ${arg_PROPERTIES})
        endif()
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST ${pretty_values} ${properties})
        return()
    endif()
    if(NOT arg_WINE_TIMEOUT)
        message(FATAL_ERROR "duel_add_gtests(${target}): a test under Wine needs its WINE_TIMEOUT")
    endif()
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES TIMEOUT ${arg_WINE_TIMEOUT} ${arg_PROPERTIES})
endfunction()

if(NOT CMAKE_CROSSCOMPILING)
    find_package(GTest REQUIRED)
    return()
endif()

# The host's sources, so outside the target's root.
find_path(DUEL_GOOGLETEST_SOURCE_DIR googletest/include/gtest/gtest.h
    PATHS /usr/src /usr/local/src /usr/share
    PATH_SUFFIXES googletest
    NO_CMAKE_FIND_ROOT_PATH
    DOC "GoogleTest's sources, built here for the target")
if(NOT DUEL_GOOGLETEST_SOURCE_DIR)
    message(FATAL_ERROR "GoogleTest's sources were not found: install Debian's googletest "
        "or set DUEL_GOOGLETEST_SOURCE_DIR to a GoogleTest checkout")
endif()
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${DUEL_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
