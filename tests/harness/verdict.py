"""How the Python checks end: each failure on its own line, then the closing
line CI reads, then the exit code."""


def verdict(failures):
    for failure in failures:
        print("FAIL:", failure)
    print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
    return 1 if failures else 0
