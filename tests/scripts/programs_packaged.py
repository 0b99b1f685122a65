"""Every program the tests start, and every module they import beyond
Python's own, is in the package lists that the test commands install
(scripts/lib/packages.sh): on a machine that has everything already, a
package dropped from a list would only show on a fresh system.

The tests' Python is read for what it starts (the first word of each
subprocess call, a constant's value included) and imports; each must be in
the table below, which names the listed package that brings it and the
commands whose lists must hold it. Where that package is installed, the
package dpkg names as the file's owner must be it or one it depends on.

usage: programs_packaged.py SOURCE_DIR
"""
import ast
import importlib.util
import os
import shutil
import subprocess
import sys

# The commands and the package lists they install (scripts/lib/packages.sh).
SUITES = {
    "scripts/test": ("NATIVE_PACKAGES", "TEST_PACKAGES"),
    "scripts/test-windows": ("WINDOWS_PACKAGES",),
    "scripts/valgrind": ("NATIVE_PACKAGES", "VALGRIND_PACKAGES"),
}
TEST, WINDOWS, VALGRIND = "scripts/test", "scripts/test-windows", "scripts/valgrind"

# program: (the listed package that brings it, or None for one that every
# Debian has, and the commands whose tests start it). Named by hand
# beside what the Python starts: at-spi2-registryd (started by the
# accessibility bus), hardening-check and objdump (tests/scripts), valgrind.
PROGRAMS = {
    "Xvfb": ("xvfb", (TEST, WINDOWS, VALGRIND)),
    "xauth": ("xauth", (TEST, WINDOWS, VALGRIND)),
    "openbox": ("openbox", (TEST, WINDOWS)),
    "xterm": ("xterm", (TEST,)),
    "ss": ("iproute2", (TEST,)),
    "weston": ("weston", (TEST,)),
    "orca": ("orca", (TEST,)),
    "speech-dispatcher": ("speech-dispatcher", (TEST,)),
    "dbus-daemon": ("dbus", (TEST,)),
    "dbus-send": ("dbus", (TEST,)),
    "dbus-launch": ("dbus-x11", (TEST,)),
    "/usr/libexec/at-spi-bus-launcher": ("at-spi2-core", (TEST,)),
    "/usr/libexec/at-spi2-registryd": ("at-spi2-core", (TEST,)),
    "unshare": (None, (TEST,)),
    "bash": (None, (TEST,)),
    "dpkg-query": (None, (TEST,)),
    "qtpaths6": ("qt6-base-dev", (TEST,)),
    "hardening-check": ("devscripts", (TEST,)),
    "objdump": ("binutils", (TEST,)),
    "valgrind": ("valgrind", (VALGRIND,)),
    "wine": ("wine", (WINDOWS,)),
    "wineserver": ("wine", (WINDOWS,)),
}
# Python module: the same.
MODULES = {
    "Xlib": ("python3-xlib", (TEST, WINDOWS, VALGRIND)),
    "pyatspi": ("python3-pyatspi", (TEST,)),
    "gi": ("python3-pyatspi", (TEST,)),
    "pefile": ("python3-pefile", (WINDOWS,)),
}
SUBPROCESS_CALLS = {"run", "Popen", "check_output", "check_call", "call"}


def package_lists(source):
    names = sorted({name for lists in SUITES.values() for name in lists})
    script = f'source "{source}/scripts/lib/packages.sh"\n' + "".join(
        f'echo {name} "${{{name}[@]}}"\n' for name in names)
    output = subprocess.run(["bash", "-c", script], capture_output=True, text=True, check=True).stdout
    return {line.split()[0]: set(line.split()[1:]) for line in output.splitlines()}


def started_and_imported(path):
    """The programs a Python file starts and the top-level modules it imports."""
    tree = ast.parse(open(path, encoding="utf-8").read(), path)
    constants = {target.id: node.value.value for node in tree.body if isinstance(node, ast.Assign)
                 and isinstance(node.value, ast.Constant) and isinstance(node.value.value, str)
                 for target in node.targets if isinstance(target, ast.Name)}
    started, imported = set(), set()
    for node in ast.walk(tree):
        if isinstance(node, ast.Import):
            imported |= {alias.name.split(".")[0] for alias in node.names}
        elif isinstance(node, ast.ImportFrom) and node.level == 0:
            imported.add(node.module.split(".")[0])
        elif (isinstance(node, ast.Call) and isinstance(node.func, ast.Attribute)
              and node.func.attr in SUBPROCESS_CALLS and node.args and isinstance(node.args[0], ast.List)
              and node.args[0].elts):
            first = node.args[0].elts[0]
            if isinstance(first, ast.Constant) and isinstance(first.value, str):
                started.add(first.value)
            elif isinstance(first, ast.Name) and first.id in constants:
                started.add(constants[first.id])
    return started, imported


def owner(path):
    """The package dpkg names as owning the file, or None; a merged /usr's
    files are known to dpkg under either name."""
    candidates = [path, os.path.realpath(path)]
    candidates += [name.removeprefix("/usr") for name in candidates if name.startswith("/usr/")]
    for candidate in candidates:
        found = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True)
        if found.returncode == 0:
            return found.stdout.split(":")[0].split(",")[0].strip()
    return None


def installed(package):
    return dpkg_field(package, "db:Status-Status") == "installed"


def dpkg_field(package, field):
    return subprocess.run(["dpkg-query", "-W", f"-f=${{{field}}}", package],
                          capture_output=True, text=True).stdout


def depends_on(package, dependency, depth=3):
    """Whether installing the package brings the dependency, within a few steps."""
    fields = dpkg_field(package, "Depends") + "," + dpkg_field(package, "Pre-Depends")
    direct = {alternative.split()[0].split(":")[0]
              for item in fields.split(",") for alternative in item.split("|") if alternative.strip()}
    return dependency in direct or depth > 1 and any(
        depends_on(name, dependency, depth - 1) for name in direct if installed(name))


def check_entry(name, entry, where, lists, failures, notes):
    listed, suites = entry
    for suite in suites:
        if listed is not None and not any(listed in lists[name] for name in SUITES[suite]):
            failures.append(f"{name}: {listed} is in none of {', '.join(SUITES[suite])}, "
                            f"which {suite} installs")
    if listed is not None and not installed(listed):
        notes.append(f"{name}: {listed} is not installed here, so dpkg was not asked")
        return
    if where is None:
        failures.append(f"{name} is not found here" + (f", yet {listed} is installed" if listed else ""))
        return
    found = owner(where)
    if listed is None:
        if found is None or dpkg_field(found, "Essential") != "yes":
            failures.append(f"{name} ({where}) belongs to {found}, which is in no list "
                            "and not one that every Debian has")
    elif found != listed and (found is None or not depends_on(listed, found)):
        failures.append(f"{name} ({where}) belongs to {found}, which {listed} does not bring")


def main():
    source = sys.argv[1]
    lists = package_lists(source)
    local = {name.removesuffix(".py") for folder, _, files in os.walk(os.path.join(source, "tests"))
             for name in files if name.endswith(".py")}
    local |= {os.path.basename(folder) for folder, _, files in os.walk(os.path.join(source, "tests"))
              if "__init__.py" in files}
    failures, notes = [], []
    started, imported = set(), set()
    for folder, _, files in os.walk(os.path.join(source, "tests")):
        for name in sorted(files):
            if name.endswith(".py"):
                programs, modules = started_and_imported(os.path.join(folder, name))
                started |= programs
                imported |= modules - local - set(sys.stdlib_module_names)
    for program in sorted(started - PROGRAMS.keys()):
        failures.append(f"the tests start {program}, which the table here does not name with its package")
    for module in sorted(imported - MODULES.keys()):
        failures.append(f"the tests import {module}, which the table here does not name with its package")
    # One check for each program and module found, one for each row.
    checks, failed = len(started) + len(imported), len(failures)
    for program, entry in PROGRAMS.items():
        where = program if program.startswith("/") else shutil.which(program)
        where = where if where and os.path.exists(where) else None
        before = len(failures)
        check_entry(program, entry, where, lists, failures, notes)
        checks, failed = checks + 1, failed + (len(failures) > before)
    for module, entry in MODULES.items():
        found = importlib.util.find_spec(module)
        before = len(failures)
        check_entry(module, entry, found.origin if found else None, lists, failures, notes)
        checks, failed = checks + 1, failed + (len(failures) > before)
    for note in notes:
        print(note)
    for failure in failures:
        print(f"FAIL: {failure}")
    print(f"{checks - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
