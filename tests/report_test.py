#!/usr/bin/env python3
"""Checks bench/report.py's arithmetic on rounds made up for the purpose."""

import importlib.util
import json
import os
import pathlib
import subprocess
import unittest

import checks

SOURCE = pathlib.Path(__file__).resolve().parent.parent
REPORT = SOURCE / "bench" / "report.py"
SPEC = importlib.util.spec_from_file_location("report", REPORT)
report = importlib.util.module_from_spec(SPEC)
SPEC.loader.exec_module(report)
PERFORMANCE = SOURCE / "doc" / "performance.md"


def documented_table():
    """doc/performance.md's per-move table: its two header lines, and the n and moves of each row."""
    lines = PERFORMANCE.read_text(encoding="utf-8").splitlines()
    start = next((i for i, line in enumerate(lines) if line.startswith("| n | moves |")), None)
    if start is None:
        raise AssertionError(f"{PERFORMANCE} has no per-move table, \"| n | moves | ...\"")
    rows = []
    for line in lines[start + 2 :]:
        if not line.startswith("|"):
            break
        rows.append([cell.strip() for cell in line.strip("|").split("|")][:2])
    return lines[start : start + 2], rows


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


BENCH = os.environ.get("HANOI_BENCH")


@unittest.skipUnless(BENCH, "HANOI_BENCH names no hanoi_bench to run")
class Command(unittest.TestCase):
    def test_a_round_of_one_count_runs_each_row_once_without_a_complaint(self):
        # Every release of the library takes some forms of a flag and warns
        # on, or refuses, others: only its own notes on the machine and on
        # how it was built may reach standard error.
        result = subprocess.run(
            report.command(BENCH, report.min_time_flag(BENCH), counts=(4,)),
            capture_output=True,
            text=True,
            check=False,
        )
        self.assertEqual(result.returncode, 0, result.stderr)
        complaints = [line for line in result.stderr.splitlines() if line and not line.startswith("***WARNING***")]
        self.assertEqual(complaints, [])
        self.assertEqual(sorted(report.by_row(json.loads(result.stdout))), sorted((row, 4) for row in report.ROWS))

    def test_the_report_runs_the_benchmark_and_prints_a_figure_for_every_count(self):
        # The whole path, in one short round: a row missing from the rounds,
        # or a ratio that cannot be worked out, fails here.
        # doc/performance.md's line, as written, with build/release the
        # tree of this hanoi_bench.
        line = checks.commands(PERFORMANCE, "moves report", "bench/report.py")
        with checks.source_like(SOURCE, os.path.dirname(os.path.dirname(os.path.abspath(BENCH)))) as folder:
            result = checks.run_as_written(line, folder, "--rounds", "1", "--min-time", "0.001")
        self.assertEqual(result.returncode, 0, f"{line}\n{result.stderr}")
        # The table doc/performance.md shows, row for row: the same columns,
        # and the same counts of disks and of moves.
        header, rows = documented_table()
        lines = [line for line in result.stdout.splitlines() if line.startswith("|")]
        self.assertEqual(lines[:2], header)
        figures = [[cell.strip() for cell in line.strip("|").split("|")] for line in lines[2:]]
        self.assertEqual([row[:2] for row in figures], rows)
        # Only the form: one short round on a loaded machine can give any
        # figure, 0.00 among them; the arithmetic is held by Table.
        for row in figures:
            with self.subTest(n=row[0]):
                self.assertRegex(row[2], r"^\d+\.\d\d M$")
                for ratio in row[3:]:
                    self.assertRegex(ratio, r"^\d+\.\d\d$")


if __name__ == "__main__":
    unittest.main()
