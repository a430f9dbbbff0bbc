#!/usr/bin/env python3
"""Holds the benchmark built here, and bench/report.py's command line over
it, to doc/performance.md and to what each row says it measures.

    python3 tests/bench_test.py --part runs BENCH
    python3 tests/bench_test.py --part report BENCH

runs: the benchmark lists exactly the rows and counts of disks the document
gives; a short run of every row for the first count, in JSON, must parse,
name exactly those rows, and carry nothing the rows wrote (a row that wrote
its moves to standard output would break it). Each row must have measured
what it says: the writes and bytes per move the kernel counted, and moves,
not runs, as the items it processed.

report: the report's round for one count runs each of its rows once, and
the whole report, for one short round, prints the document's per-move
table: its header, and a row for each of its counts.

Either way, standard error may hold only the library's own notes.
"""

import argparse
import importlib.util
import json
import os
import re
import subprocess
import unittest

import checks

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DOC = os.path.join(SOURCE, "doc", "performance.md")
REPORT = os.path.join(SOURCE, "bench", "report.py")
SPEC = importlib.util.spec_from_file_location("report", REPORT)
report = importlib.util.module_from_spec(SPEC)
SPEC.loader.exec_module(report)

# What each row writes per move, as (least, most): the discarding buffer
# nothing, the others one write of one 32-byte line ("Move disk 1 from rod A
# to rod C\n": the disks here have one-digit numbers).
PER_MOVE = {
    "solveDiscarding": {"writes_per_move": (0, 0), "bytes_per_move": (0, 0)},
    **{row: {"writes_per_move": (0.99, 1.01), "bytes_per_move": (31.5, 32.5)}
       for row in ("solveToDevNull", "streamLoopToDevNull", "writeLoopToDevNull")},
}


def complaints(stderr):
    """What the benchmark said on standard error beyond the library's own notes on the machine and on how it was
    built: every release of the library takes some forms of a flag and warns on, or refuses, others."""
    return [line for line in stderr.splitlines() if line.strip() and not line.startswith("***WARNING***")]


def documented_rows():
    """The rows of the document's part marked "benchmark rows", "- `row`: ...", and the counts they run, "each
    for N, N and N disks"."""
    section = checks.marked(DOC, "benchmark rows")
    rows = re.findall(r"^- `([A-Za-z]+)`:", section, re.M)
    counts = re.search(r"each for ([0-9, ]+) and ([0-9]+)[ \n]+disks", section)
    if not counts:
        raise AssertionError(f'{DOC}\'s part marked "benchmark rows" no longer says which counts of disks the rows '
                             'run, "each for N, N and N disks"')
    return rows, [int(count) for count in re.findall(r"[0-9]+", " ".join(counts.groups()))]


def documented_table():
    """The document's per-move table, which bench/measure.py writes: its two header lines, and the n and moves of
    each row."""
    lines = checks.marked(DOC, "measured moves").splitlines()
    start = next((i for i, line in enumerate(lines) if line.startswith("| n | moves |")), None)
    if start is None:
        raise AssertionError(f'{DOC}\'s part marked "measured moves" has no per-move table, "| n | moves | ..."')
    rows = []
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        rows.append([cell.strip() for cell in line.strip("|").split("|")][:2])
    return lines[start:start + 2], rows


def run(command):
    return subprocess.run(command, capture_output=True, text=True, check=False)


class Runs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rows, cls.counts = documented_rows()

    def test_lists_the_documents_rows_and_counts(self):
        listed = run([checks.args.bench, "--benchmark_list_tests=true"])
        self.assertEqual(listed.returncode, 0, listed.stderr)
        self.assertEqual(sorted(listed.stdout.split()),
                         sorted(f"{row}/n:{count}" for row in self.rows for count in self.counts),
                         f"the benchmark's rows are not {DOC}'s")

    def test_each_row_measures_what_it_says(self):
        first = self.counts[0]
        ran = run([checks.args.bench, f"--benchmark_filter=/n:{first}$", report.min_time_flag(checks.args.bench, 0.001),
                   "--benchmark_format=json"])
        self.assertEqual(ran.returncode, 0, ran.stderr)
        self.assertEqual(complaints(ran.stderr), [], f"{checks.args.bench} complained on standard error")
        self.assertNotIn("Move disk", ran.stdout, "a row wrote moves into the report")
        try:
            runs = json.loads(ran.stdout)["benchmarks"]
        except (ValueError, KeyError) as error:
            self.fail(f"the report is not the library's JSON ({error}):\n{ran.stdout}")
        self.assertEqual(sorted(run["name"] for run in runs), sorted(f"{row}/n:{first}" for row in self.rows))
        for run_ in runs:
            with self.subTest(row=run_["name"]):
                self.assertNotIn("error_message", run_)
                row, count = re.fullmatch(r"([A-Za-z]+)/n:([0-9]+)", run_["name"]).groups()
                self.assertIn(row, PER_MOVE, f"no writes or bytes per move are expected of {row}")
                for counter, (least, most) in PER_MOVE[row].items():
                    self.assertIn(counter, run_)
                    self.assertTrue(least <= run_[counter] <= most,
                                    f"{run_['name']}: {counter} is {run_[counter]}, not in [{least}, {most}]")
                # items_per_second is the items over the CPU time, cpu_time
                # the CPU time of an iteration: their product is the items
                # of one iteration, its moves.
                self.assertEqual(run_["time_unit"], "ns")
                moves = 2 ** int(count) - 1
                items = run_["items_per_second"] * run_["cpu_time"] / 1e9
                self.assertTrue(0.99 * moves <= items <= 1.01 * moves,
                                f"{run_['name']}: {run_['items_per_second']} items/s over {run_['cpu_time']} ns an "
                                f"iteration is not {moves} moves an iteration")


class Report(unittest.TestCase):
    def test_a_round_of_one_count_runs_each_row_once_without_a_complaint(self):
        ran = run(report.command(checks.args.bench, report.min_time_flag(checks.args.bench), counts=(4,)))
        self.assertEqual(ran.returncode, 0, ran.stderr)
        self.assertEqual(complaints(ran.stderr), [], f"{checks.args.bench} complained on standard error")
        self.assertEqual(sorted(report.by_row(json.loads(ran.stdout))), sorted((row, 4) for row in report.ROWS))

    def test_the_report_runs_the_benchmark_and_prints_a_figure_for_every_count(self):
        # The whole path, in one short round: a row missing from the rounds,
        # or a ratio that cannot be worked out, fails here.
        # doc/performance.md's line, as written, with build/release the tree
        # of this hanoi_bench.
        line = checks.commands(DOC, "moves report", "bench/report.py")
        with checks.source_like(SOURCE, os.path.dirname(os.path.dirname(os.path.abspath(checks.args.bench)))) as folder:
            ran = checks.run_as_written(line, folder, "--rounds", "1", "--min-time", "0.001")
        self.assertEqual(ran.returncode, 0, f"{line}\n{ran.stderr}")
        # The table doc/performance.md shows, row for row: the same columns,
        # and the same counts of disks and of moves.
        header, rows = documented_table()
        lines = [line for line in ran.stdout.splitlines() if line.startswith("|")]
        self.assertEqual(lines[:2], header)
        figures = [[cell.strip() for cell in line.strip("|").split("|")] for line in lines[2:]]
        self.assertEqual([row[:2] for row in figures], rows)
        # Only the form: one short round on a loaded machine can give any
        # figure, 0.00 among them; the arithmetic is held by
        # tests/report_test.py.
        for row in figures:
            with self.subTest(n=row[0]):
                self.assertRegex(row[2], r"^\d+\.\d\d M$")
                for ratio in row[3:]:
                    self.assertRegex(ratio, r"^\d+\.\d\d$")


def load_tests(loader, tests, pattern):
    return loader.loadTestsFromTestCase(Runs if checks.args.part == "runs" else Report)


def parser():
    parse = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parse.add_argument("--part", choices=("runs", "report"), required=True)
    parse.add_argument("bench", help="the hanoi_bench built here")
    return parse


if __name__ == "__main__":
    checks.main(parser())
