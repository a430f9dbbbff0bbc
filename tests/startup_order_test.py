#!/usr/bin/env python3
"""The start-up order is made as HACKING.md says: its line that runs
bench/startup_order.py, run as written with build/release the tree under
test, writes the order that cmake/startup.order holds (but for the
functions this machine's processor picks), and the file says it was made by
that line. Skips where the toolchain is not the one the order names, or the
script cannot step the program here.

    python3 -B tests/startup_order_test.py HACKING ORDER BUILD
"""

import argparse
import importlib.util
import os
import unittest

import checks

SPEC = importlib.util.spec_from_file_location("startup_order", os.path.join(checks.SOURCE, "bench", "startup_order.py"))
startup_order = importlib.util.module_from_spec(SPEC)
SPEC.loader.exec_module(startup_order)


def lines(path):
    with open(path, encoding="utf-8") as file:
        return file.read().splitlines()


class StartupOrder(unittest.TestCase):
    def test_the_documented_line_makes_the_committed_order(self):
        line = checks.commands(checks.args.hacking, "startup order", "bench/startup_order.py")
        self.assertEqual(line, startup_order.MADE_BY,
                         "HACKING.md's line is not the one bench/startup_order.py names as its own (MADE_BY)")
        self.assertIn(line, startup_order.__doc__)
        committed = lines(checks.args.order)
        program = os.path.join(checks.args.build, "hanoi")
        # Another toolchain makes another order: nothing to hold it to.
        stated = next((entry for entry in committed if entry.startswith("# toolchain: ")), None)
        this = startup_order.header(program)[-1]
        if stated != this:
            self.skipTest(f"{checks.args.order} was made with another toolchain ({stated}; this is {this})")
        with checks.source_like(checks.SOURCE, checks.args.build, own=("cmake",)) as folder:
            result = checks.run_as_written(line, folder)
            if result.returncode == startup_order.UNAVAILABLE:
                self.skipTest(result.stderr.strip() or result.stdout.strip())
            self.assertEqual(result.returncode, 0, f"{line}\n{result.stderr}")
            made = lines(os.path.join(folder, "cmake", "startup.order"))
        self.assertEqual(made[:3], committed[:3], f"{checks.args.order}'s header is not the one the line writes")
        wrong = startup_order.differences(committed, made, startup_order.symbols(program)[2])
        self.assertIsNone(wrong, f"{checks.args.order} is not the order of {program}'s start-up: {wrong}")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("hacking", help="HACKING.md")
    parser.add_argument("order", help="cmake/startup.order")
    parser.add_argument("build", help="the build tree whose program it orders")
    checks.main(parser)
