#!/usr/bin/env python3
"""HACKING.md's table of CI's jobs, its part marked "jobs", against
`bash .ci/run --list`: each job must match exactly one row's name, and each
row at least one job. In a row's name SUITE stands for a Debian release's
code name or a development suite, and ARCH for an architecture with a
toolchain file, as .ci/lib.sh gives them.

    python3 -B .ci/jobs-table.py
"""

import argparse
import importlib.util
import os
import re
import shutil
import subprocess
import unittest

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
spec = importlib.util.spec_from_file_location("checks", os.path.join(TOP, "tests", "checks.py"))
checks = importlib.util.module_from_spec(spec)
spec.loader.exec_module(checks)


def output(*command):
    return subprocess.run(command, cwd=TOP, check=True, capture_output=True, text=True).stdout.split()


class JobsTable(unittest.TestCase):
    def setUp(self):
        if not shutil.which("cmake"):
            self.skipTest("cmake, which reads the toolchain files, is not installed (Debian: cmake)")

    def test_every_job_matches_one_row_and_every_row_a_job(self):
        doc = os.path.join(TOP, "HACKING.md")
        rows = re.findall(r"^\| `([^`]+)`", checks.marked(doc, "jobs"), re.M)
        self.assertTrue(rows, f"{doc}'s part marked jobs has no table")
        suites = output("bash", "-c", '. .ci/lib.sh && echo "${debian_suites[@]}" "${development_suites[@]}"')
        arches = output("bash", "-c", ". .ci/lib.sh && cross_arches")
        jobs = output("bash", ".ci/run", "--list")

        def pattern(row):
            text = re.escape(row).replace("SUITE", "(?:" + "|".join(suites) + ")")
            return re.compile(text.replace("ARCH", "(?:" + "|".join(arches) + ")"))

        patterns = [(row, pattern(row)) for row in rows]
        failures, used = [], set()
        for job in jobs:
            matches = [row for row, row_pattern in patterns if row_pattern.fullmatch(job)]
            used.update(matches)
            if len(matches) != 1:
                failures.append(f"job {job} matches {len(matches)} rows: {' '.join(matches)}")
        for row in rows:
            if row not in used:
                failures.append(f"row {row} matches no job")
        if failures:
            self.fail("HACKING.md's table of jobs is not `bash .ci/run --list`'s:\n  " + "\n  ".join(failures))


if __name__ == "__main__":
    checks.main(argparse.ArgumentParser(description=__doc__.split("\n\n")[0]))
