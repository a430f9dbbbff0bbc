#!/usr/bin/env python3
"""doc/performance.md's line that times the start-up, bench/startup.py, run
as written with build/release the tree under test, for two short blocks:
it must print a row of figures for each program the line names. The
figures are not judged.

    python3 -B tests/startup_test.py DOC BUILD
"""

import argparse
import re
import shlex
import unittest

import checks


class Startup(unittest.TestCase):
    def test_the_documented_line_times_every_program_it_names(self):
        line = checks.commands(checks.args.doc, "startup timing", "bench/startup.py")
        with checks.source_like(checks.SOURCE, checks.args.build) as folder:
            result = checks.run_as_written(line, folder, "--blocks", "2", "--rounds", "3")
        self.assertEqual(result.returncode, 0, f"{line}\n{result.stderr}")
        words = shlex.split(line)
        programs = words[words.index("bench/startup.py") + 1:]
        self.assertTrue(programs, f"{line} names no program")
        for program in programs:
            with self.subTest(program=program):
                self.assertRegex(result.stdout, rf"(?m)^\| {re.escape(program)} \| [0-9.]+ \| [0-9.]+ \(",
                                 f"{line} printed no figures for {program}:\n{result.stdout}")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("doc", help="doc/performance.md")
    parser.add_argument("build", help="the build tree whose programs it times")
    checks.main(parser)
