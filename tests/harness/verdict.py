"""How the Python checks end: each failure on its own line, then the closing
line CI reads, counting the checks made, then the exit code."""


class Checks:
    """The checks a script makes, each counted as it is made."""

    def __init__(self):
        self.passed = 0
        self.failed = 0
        self.failures = []

    def that(self, holds, failure):
        """One check: holds, or failure says what is wrong. Returns holds."""
        if holds:
            self.passed += 1
        else:
            self.fail(failure)
        return bool(holds)

    def none_of(self, problems, prefix=""):
        """One check that a reading found none of problems (a list of what is
        wrong, as the readers return it); each is told, prefixed."""
        for problem in problems:
            self.failures.append(f"{prefix}{problem}")
        if problems:
            self.failed += 1
        else:
            self.passed += 1
        return not problems

    def runs(self, action, failure, errors=(TimeoutError, RuntimeError)):
        """One check that action() ends without one of errors: its result, or
        None where it raised one (told as failure, then the error)."""
        try:
            result = action()
        except errors as error:
            self.fail(f"{failure}: {error}")
            return None
        self.passed += 1
        return result

    def fail(self, failure):
        """One check failed, or could not be made: the window never opened,
        say, so that what was to be read of it was not."""
        self.failed += 1
        self.failures.append(failure)


def verdict(checks):
    """Prints the failures and the closing line; the script's exit code. A
    script that made no check at all has failed."""
    if checks.passed + checks.failed == 0:
        checks.fail("no check was made")
    for failure in checks.failures:
        print("FAIL:", failure)
    print(f"{checks.passed} passed, {checks.failed} failed")
    return 1 if checks.failed else 0
