"""A script's table of cases, each a CTest test of its own and named after it.

`SCRIPT --list` names the cases, one a line: CMake reads it when it
configures, and again whenever the script changes (duel_add_case_tests), so
that a row added to the table is a test with no other edit. `SCRIPT --case
NAME ARGUMENT...` runs that case alone; `SCRIPT ARGUMENT...` runs them all in
turn, as by hand."""

import sys


def chosen(table):
    """The names of the cases asked for on the command line and the arguments
    left for the script; answers --list itself."""
    arguments = sys.argv[1:]
    if arguments == ["--list"]:
        print("\n".join(table))
        sys.exit(0)
    if arguments[:1] != ["--case"]:
        return list(table), arguments
    if len(arguments) < 2 or arguments[1] not in table:
        sys.exit(f"--case takes one of: {', '.join(table)}")
    return [arguments[1]], arguments[2:]
