#!/usr/bin/env python3
"""Checks the man page as configured: its header gives this release's date
and version, groff renders it without a single warning, and its example
shows the program's output exactly: the same lines, in the same order, and
nothing else between the command and the next prompt.

    python3 -B tests/man_page_test.py --page build/hanoi.1 --expected tests/expected_output.txt \
        --date DATE --source "hanoi VERSION" [--groff GROFF]
"""

import argparse
import re
import subprocess
import unittest

import checks


def read(path):
    with open(path, encoding="utf-8") as file:
        return file.read()


class ManPage(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.page = read(checks.args.page)

    def test_the_header_gives_this_release(self):
        # .TH title section date source manual; the date may be quoted.
        header = re.search(r"^\.TH .*$", self.page, re.M)
        header = header[0] if header else "(none)"
        found = re.match(r'\.TH +\S+ +\S+ +(?:"([^"]*)"|([^ "]+)) +"([^"]*)"', header)
        given = (found[1] or found[2], found[3]) if found else None
        self.assertEqual(given, (checks.args.date, checks.args.source),
                         f"the man page's header is\n{header}\nnot of the date {checks.args.date} and "
                         f'"{checks.args.source}"')

    def test_the_example_is_the_whole_output(self):
        found = re.search(r"\n\$ hanoi\n([^$]*)\$ ", self.page)
        self.assertIsNotNone(found, 'the man page has no example of a plain run, "$ hanoi" followed by its output')
        self.assertEqual(found[1], read(checks.args.expected), "the man page's example is not the program's output")

    def test_groff_renders_it_without_a_warning(self):
        if not checks.args.groff:
            self.skipTest("groff is not installed (Debian: groff-base)")
        done = subprocess.run([checks.args.groff, "-man", "-ww", "-z", checks.args.page], capture_output=True,
                              text=True, check=False)
        self.assertEqual((done.returncode, done.stdout + done.stderr), (0, ""), "groff -man -ww -z")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--page", required=True)
    parser.add_argument("--expected", required=True)
    parser.add_argument("--date", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--groff", default="", help="groff, or empty where it is not installed")
    checks.main(parser)
