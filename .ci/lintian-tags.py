#!/usr/bin/env python3
"""The lintian tags that doc/packaging.md's marked table lets through for a
suite, by commas: those whose "releases" cell names the suite, or says
"development" and the suite is one of the development suites given.

    python3 -B .ci/lintian-tags.py SUITE [DEVELOPMENT-SUITE...]
"""

import importlib.util
import pathlib
import sys

TOP = pathlib.Path(__file__).resolve().parents[1]
SPEC = importlib.util.spec_from_file_location("checks", TOP / "tests" / "checks.py")
checks = importlib.util.module_from_spec(SPEC)
SPEC.loader.exec_module(checks)


def tags(table, suite, development):
    """The tags of TABLE's rows, "| `tag` | suites | why |", that hold for SUITE."""
    found = []
    for line in table.splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) != 3 or not cells[0].startswith("`"):
            continue
        suites = cells[1].split()
        if suite in suites or ("development" in suites and suite in development):
            found.append(cells[0].strip("`"))
    return found


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    table = checks.marked(TOP / "doc" / "packaging.md", "lintian tags")
    print(",".join(tags(table, sys.argv[1], sys.argv[2:])))
