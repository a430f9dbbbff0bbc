#!/usr/bin/env python3
"""Checks bench/report.py's arithmetic on rounds made up for the purpose;
tests/bench_test.py runs its command line against the benchmark.

    python3 tests/report_test.py
"""

import importlib.util
import pathlib
import unittest

import checks

SOURCE = pathlib.Path(__file__).resolve().parent.parent
REPORT = SOURCE / "bench" / "report.py"
SPEC = importlib.util.spec_from_file_location("report", REPORT)
report = importlib.util.module_from_spec(SPEC)
SPEC.loader.exec_module(report)


def make_round(program, stream_loop, write_loop):
    """A round in which every count took these real times for the three rows."""
    runs = {}
    for count in report.COUNTS:
        moves = 2**count - 1
        for row, real_time in ((report.PROGRAM, program), (report.STREAM_LOOP, stream_loop),
                               (report.WRITE_LOOP, write_loop)):
            runs[(row, count)] = {"real_time": real_time, "items_per_second": moves / real_time * 1e9}
    return runs


def cells(lines):
    """The cells of the table's first row of figures."""
    return [cell.strip() for cell in lines[2].strip("|").split("|")]


class Table(unittest.TestCase):
    def test_ratios_are_the_program_over_each_floor(self):
        lines = report.table([make_round(program=300.0, stream_loop=150.0, write_loop=100.0)])
        self.assertEqual(cells(lines), ["4", "15", "50.00 M", "2.00", "3.00"])

    def test_a_ratio_is_the_median_of_each_rounds_own_ratio(self):
        # The program takes 1.5 times the stream loop in two rounds of three;
        # dividing the medians of the rows would pair times from different
        # rounds and read 3.00.
        rounds = [make_round(150.0, 100.0, 100.0), make_round(300.0, 200.0, 200.0), make_round(450.0, 100.0, 100.0)]
        self.assertEqual(cells(report.table(rounds))[3], "1.50")

    def test_moves_per_second_is_the_median_over_rounds(self):
        rounds = [make_round(t, 1.0, 1.0) for t in (1000.0, 3000.0, 2000.0)]
        self.assertEqual(cells(report.table(rounds))[2], f"{15 / 2000.0 * 1e9 / 1e6:.2f} M")


if __name__ == "__main__":
    checks.main()
