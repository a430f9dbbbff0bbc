#!/usr/bin/env python3
"""Runs hanoi_bench and prints what a move costs on this machine as a table.

    python3 bench/report.py [--rounds N] [--min-time SECONDS] [build/release/bench/hanoi_bench]

The benchmark runs in rounds; in each round every row is measured once, one
after the other, so that the rows of a round see the machine in the same
state. The table gives the median over the rounds of the program's moves per
second, and the median of the ratios of each round's pair of rows. Fewer and
shorter rounds give rougher figures, sooner.
"""

import argparse
import json
import platform
import statistics
import subprocess
import sys
import time

# Many short rounds: on a shared machine whose speed drifts, the median of
# many paired ratios is what keeps the figures steady.
ROUNDS = 40
MIN_TIME = 0.05  # seconds for each row in each round
COUNTS = (4, 8, 12, 16)
PROGRAM = "solveToDevNull"
STREAM_LOOP = "streamLoopToDevNull"
WRITE_LOOP = "writeLoopToDevNull"
ROWS = (PROGRAM, STREAM_LOOP, WRITE_LOOP)


def cpu_model():
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as cpuinfo:
            for line in cpuinfo:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or platform.machine()


def min_time_flag(bench, min_time=MIN_TIME):
    """--benchmark_min_time as this build of Google Benchmark takes it.

    1.8 and later want the unit, and warn on every run given a bare number;
    1.7 takes only a bare number of seconds and refuses the unit. Asked of
    the library itself, with nothing run.
    """
    probe = subprocess.run(
        [bench, "--benchmark_list_tests=true", "--benchmark_filter=^$", f"--benchmark_min_time={min_time}s"],
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
        check=False,
    )
    return f"--benchmark_min_time={min_time}{'s' if probe.returncode == 0 else ''}"


def command(bench, min_time, counts=COUNTS):
    """The command line of one round over the given counts."""
    return [
        bench,
        f"--benchmark_filter=^({'|'.join(ROWS)})/n:({'|'.join(map(str, counts))})$",
        min_time,
        "--benchmark_format=json",
    ]


def run_round(bench, min_time):
    """One run of every reported row, and of nothing else: its JSON report."""
    result = subprocess.run(command(bench, min_time), stdout=subprocess.PIPE, check=True)
    return json.loads(result.stdout)


def by_row(report):
    """The runs of one report, keyed by (row, count)."""
    runs = {}
    for run in report["benchmarks"]:
        name, count = run["run_name"].split("/n:")
        runs[(name, int(count))] = run
    return runs


def table(rounds):
    """The Markdown table for a list of rounds, each keyed as by_row keys."""
    lines = [
        "| n | moves | program, moves/s | program / stream loop | program / write loop |",
        "|---:|---:|---:|---:|---:|",
    ]
    for count in COUNTS:

        def ratio(floor, count=count):
            return statistics.median(
                runs[(PROGRAM, count)]["real_time"] / runs[(floor, count)]["real_time"] for runs in rounds
            )

        speed = statistics.median(runs[(PROGRAM, count)]["items_per_second"] for runs in rounds)
        lines.append(
            f"| {count} | {2**count - 1:,} | {speed / 1e6:.2f} M "
            f"| {ratio(STREAM_LOOP):.2f} | {ratio(WRITE_LOOP):.2f} |"
        )
    return lines


def positive(kind):
    """An argparse type: a number of this kind, above zero."""

    def parse(text):
        value = kind(text)
        if value <= 0:
            raise argparse.ArgumentTypeError(f"{text} is not above zero")
        return value

    return parse


def main():
    parser = argparse.ArgumentParser(description="Prints what a move costs on this machine as a table.")
    parser.add_argument("bench", nargs="?", default="build/release/bench/hanoi_bench", help="the hanoi_bench to run")
    parser.add_argument("--rounds", type=positive(int), default=ROUNDS, help="rounds to take the medians of")
    parser.add_argument("--min-time", type=positive(float), default=MIN_TIME, help="seconds for each row in a round")
    args = parser.parse_args()
    bench = args.bench
    min_time = min_time_flag(bench, args.min_time)
    # The first round tells how long all of them take on this machine.
    start = time.monotonic()
    reports = [run_round(bench, min_time)]
    minutes = max(1, round((time.monotonic() - start) * args.rounds / 60))
    print(
        f"Running {bench}: {args.rounds} rounds of {len(ROWS)} rows x {len(COUNTS)} counts, "
        f"about {minutes} minute{'s' if minutes > 1 else ''} here...",
        file=sys.stderr,
        flush=True,
    )
    reports += [run_round(bench, min_time) for _ in range(args.rounds - 1)]
    context = reports[0]["context"]

    print(
        f"Median of {args.rounds} rounds on {cpu_model()}, "
        f"{context['num_cpus']} CPUs at {context['mhz_per_cpu']} MHz:"
    )
    print()
    print("\n".join(table([by_row(report) for report in reports])))
    if context.get("library_build_type") == "debug":
        print()
        print(
            "(libbenchmark says it was built as DEBUG: that is how the library "
            "itself was packaged; the code measured is this project's own build.)"
        )


if __name__ == "__main__":
    main()
