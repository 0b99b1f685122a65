"""A script's table of cases, each a CTest test of its own and named after it.

`SCRIPT --list` names the cases, one a line: CMake reads it when it
configures, and again whenever the script changes (duel_add_case_tests), so
that a row added to the table is a test with no other edit. `SCRIPT --case
NAME ARGUMENT...` runs that case alone; `SCRIPT ARGUMENT...` runs them all in
turn, as by hand."""

import sys

from harness.verdict import Checks, verdict

# The exit code of a run whose every case could not be tried here: CTest
# counts it as skipped.
NOT_TRIED = 77


class NotTriedHere(Exception):
    """A case this system cannot try; its text says why."""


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


def run_table(table, run_case, usage):
    """A table script's whole run: each chosen case as run_case(name, program,
    checks) on the one PROGRAM argument, then the verdict, or NOT_TRIED where
    no chosen case could be tried here."""
    names, arguments = chosen(table)
    if len(arguments) != 1:
        sys.exit(usage)
    checks, not_tried = Checks(), 0
    for name in names:
        try:
            run_case(name, arguments[0], checks)
        except NotTriedHere as reason:
            print(f"not tried: {reason}")
            not_tried += 1
    sys.exit(NOT_TRIED if not_tried == len(names) else verdict(checks))
