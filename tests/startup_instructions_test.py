#!/usr/bin/env python3
"""Holds one whole run, under callgrind in an empty environment, to the floor
of this design, built beside the program and run alike: the program takes
more instructions than the floor, but no more than the floor and the six
lines it writes beyond the floor's one, and it calls malloc no more often
than the floor, whose standard streams are the program's. A count itself
moves with the C library's choice of string functions for the CPU, so no
figure measured elsewhere is held.

    python3 tests/startup_instructions_test.py FLOOR PROGRAM
"""

import argparse
import importlib.util
import pathlib
import shutil
import unittest

import checks

spec = importlib.util.spec_from_file_location(
    "measure", pathlib.Path(__file__).resolve().parent.parent / "bench" / "measure.py"
)
measure = importlib.util.module_from_spec(spec)
spec.loader.exec_module(measure)

EXTRA_LINES = 6  # the program writes seven lines, the floor one
PER_LINE = 2500  # instructions a line may cost: formatting its pieces, copying them to stdout's buffer


class Run(unittest.TestCase):
    longMessage = False

    @classmethod
    def setUpClass(cls):
        valgrind = shutil.which("valgrind")
        if not valgrind:
            raise unittest.SkipTest("valgrind is not installed (Debian: valgrind), which counts the instructions")
        counts = [measure.callgrind(valgrind, path) for path in (checks.args.floor, checks.args.program)]
        for (count, allocations), path in zip(counts, (checks.args.floor, checks.args.program)):
            print(f"{count:>10,} instructions, {allocations} allocations: {path}")
        (cls.floor, cls.floor_allocations), (cls.program, cls.allocations) = counts

    def test_no_more_allocations_than_the_floor(self):
        self.assertLessEqual(self.allocations, self.floor_allocations,
                             f"the program calls malloc {self.allocations} times, the floor of its design "
                             f"{self.floor_allocations}: it allocates at start-up")

    def test_more_instructions_than_the_floor_but_not_much_more_a_line(self):
        self.assertLess(self.floor, self.program, f"the floor of this design takes {self.floor:,} instructions, the "
                                                  f"program {self.program:,}: the floor should take fewer")
        self.assertLessEqual(self.program, self.floor + EXTRA_LINES * PER_LINE,
                             f"the program takes {self.program - self.floor:,} instructions more than the floor of its "
                             f"design, more than {PER_LINE:,} for each of the {EXTRA_LINES} lines it writes beyond "
                             "the floor's")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("floor", help="bench/hanoi_floor, built beside the program")
    parser.add_argument("program")
    checks.main(parser)
