#!/usr/bin/env python3
"""Judges start-up by its page faults against the floors built beside the
program. The empty program, the floor of this design, the program and, for
a program linked with the start-up order, the program linked without it run
in turns, each copy read back from the disk as bench/startup.py does, in an
empty environment. A run's count moves by a fault or two with where address
randomisation puts the stack, so each program is judged by the mean of its
runs: the program must take no more faults than the floor of its design,
within a margin, and the order must earn its keep. Only these relations are
held: a count itself moves with the machine's page cache, file system, CPU
and kernel, so no figure measured elsewhere is.

    python3 tests/startup_faults_test.py --dir DIR EMPTY FLOOR PROGRAM
    python3 tests/startup_faults_test.py --dir DIR --order cmake/startup.order EMPTY FLOOR PROGRAM UNORDERED
"""

import argparse
import importlib.util
import pathlib
import statistics
import tempfile
import unittest

import checks

BENCH = pathlib.Path(__file__).resolve().parent.parent / "bench"


def load(name):
    spec = importlib.util.spec_from_file_location(name, BENCH / f"{name}.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


startup = load("startup")
startup_order = load("startup_order")

ROUNDS = 60
# Faults a run the program may take beyond the floor of its design, which
# runs the program's own code for one line: the rest of its lines touch no
# new page. Where another toolchain made the order, the program calls code
# the order does not name.
ABOVE_FLOOR = 1
ABOVE_FLOOR_ELSEWHERE = 2
EARNED = 5  # faults the order must save at least
ROWS = ("empty static program", "floor of this design", "program", "program without the order")


class Faults(unittest.TestCase):
    longMessage = False

    @classmethod
    def setUpClass(cls):
        args = checks.args
        with tempfile.TemporaryDirectory(dir=args.dir, prefix="faults-") as folder:
            copies = startup.copy_uncached(args.programs, folder)
            _, faults = startup.measure(copies, 1, ROUNDS, startup.empty_environment())
        cls.means = [statistics.fmean(runs) for runs in faults]
        for mean, path, row in zip(cls.means, args.programs, ROWS):
            print(f"{mean:5.1f} faults a run: {path} ({row})")

    def test_the_empty_program_takes_fewer_than_the_floor(self):
        empty, floor = self.means[:2]
        self.assertLess(empty, floor, f"the empty program takes {empty:.1f} page faults a run, the floor of this "
                                      f"design {floor:.1f}: the copies were not read back from the disk alike")

    def test_the_program_takes_hardly_more_than_the_floor(self):
        floor, program = self.means[1:3]
        above_floor = ABOVE_FLOOR
        if checks.args.order:
            with open(checks.args.order, encoding="utf-8") as order:
                made_with = next((line for line in order if line.startswith("# toolchain: ")), "").strip()
            if made_with != startup_order.header(checks.args.programs[2])[-1]:
                above_floor = ABOVE_FLOOR_ELSEWHERE
                print(f"{checks.args.order} was made with another toolchain ({made_with}): up to {above_floor} faults "
                      "a run above the floor allowed")
        self.assertLessEqual(program, floor + above_floor,
                             f"the program takes {program:.1f} page faults a run, the floor of its design {floor:.1f}: "
                             f"start-up touches more than the floor's (more than {above_floor} above)")

    def test_the_order_saves_faults(self):
        program, unordered = self.means[2:4]
        self.assertLessEqual(program, unordered - EARNED,
                             f"the program takes {program:.1f} page faults a run, {unordered:.1f} linked without the "
                             f"order: the order saves fewer than {EARNED}")


def load_tests(loader, tests, pattern):
    names = ["test_the_empty_program_takes_fewer_than_the_floor", "test_the_program_takes_hardly_more_than_the_floor"]
    if checks.args.order:
        names.append("test_the_order_saves_faults")
    return unittest.TestSuite(Faults(name) for name in names)


def parser():
    parse = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parse.add_argument("--dir", required=True, help="where the copies are made, on a disk")
    parse.add_argument("--order", help="cmake/startup.order, for a program linked with it")
    parse.add_argument("programs", nargs="+", metavar="PROGRAM", help="empty, floor, program[, unordered]")
    return parse


if __name__ == "__main__":
    arguments = parser()
    given = arguments.parse_args()
    if len(given.programs) != (4 if given.order else 3):
        arguments.error("give the empty program, the floor and the program, and with --order the unordered program")
    checks.main(arguments)
