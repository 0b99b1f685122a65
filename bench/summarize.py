"""Prints one line per benchmark of a Google Benchmark JSON report.

usage: summarize.py REPORT.json [LABEL_PREFIX]
"""

import json
import sys


def main(path, prefix=""):
    for benchmark in json.load(open(path))["benchmarks"]:
        label = prefix + benchmark["name"]
        print(f"{label:40} {benchmark['real_time']:>9.1f} {benchmark['time_unit']}")


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    main(*sys.argv[1:])
