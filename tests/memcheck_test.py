#!/usr/bin/env python3
"""Runs the program once under valgrind's memcheck in one case of
tests/program_runs.py: it must end with that case's status and standard
error exactly, and valgrind's own report, kept apart in REPORT, must show
no memory error and no definite leak.

    python3 -B tests/memcheck_test.py --valgrind VALGRIND --report REPORT --run clean_run|write_error PROGRAM
"""

import argparse
import os
import unittest

import checks
import program_runs

# The runs, by the name of their test, and their case.
RUNS = {
    "clean_run": "clean run",
    "write_error": "full device",
}


class Memcheck(unittest.TestCase):
    maxDiff = None

    def test_the_run_is_clean_under_memcheck(self):
        if not checks.args.valgrind:
            self.skipTest("valgrind is not installed (Debian: valgrind)")
        report = checks.args.report
        if os.path.exists(report):
            os.remove(report)
        # Status 99 for a memcheck error: the program gives none of its own.
        command = [checks.args.valgrind, "--quiet", f"--log-file={report}", "--error-exitcode=99",
                   "--leak-check=full", "--errors-for-leak-kinds=definite", "--show-leak-kinds=definite",
                   checks.args.program]
        case = program_runs.BY_NAME[RUNS[checks.args.run]]
        done = program_runs.run(command, case.name)
        found = ""
        if os.path.exists(report):
            with open(report, encoding="utf-8", errors="replace") as file:
                found = file.read()
        self.assertEqual((done.status, done.stderr, found), (case.status, case.stderr, ""),
                         f"memcheck on a {case.name}: (status, standard error, valgrind's report)")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--valgrind", default="", help="valgrind, or empty where it is not installed")
    parser.add_argument("--report", required=True)
    parser.add_argument("--run", required=True, choices=sorted(RUNS))
    parser.add_argument("program")
    checks.main(parser)
