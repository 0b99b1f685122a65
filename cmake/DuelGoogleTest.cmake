# GoogleTest from the system: the installed package natively, its sources
# built for the target when cross-building (no prebuilt library fits there).
include(GoogleTest)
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
