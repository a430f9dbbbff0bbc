#!/usr/bin/env python3
"""Checks that no folder's absolute path is in the program: not in a message
such as assert()'s, which carries __FILE__, nor in debugging information.

    python3 -B tests/folders_test.py PROGRAM FOLDER...
"""

import argparse
import re
import unittest

import checks


class Folders(unittest.TestCase):
    def test_the_program_names_no_folder(self):
        with open(checks.args.program, "rb") as file:
            program = file.read()
        for folder in checks.args.folders:
            with self.subTest(folder=folder):
                # Each printable string that holds it, as strings(1) would show it.
                found = re.findall(rb"[\x20-\x7e]*" + re.escape(folder.encode()) + rb"[\x20-\x7e]*", program)
                shown = "\n  ".join(text.decode() for text in found[:5])
                if found:
                    self.fail(f"{checks.args.program} names {folder} in {len(found)} strings, such as\n  {shown}")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program")
    parser.add_argument("folders", nargs="+")
    checks.main(parser)
