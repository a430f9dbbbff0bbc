#!/usr/bin/env python3
"""Runs hanoi_bench and prints what a move costs on this machine as a table.

    python3 bench/report.py [build/release/bench/hanoi_bench]

The benchmark runs with interleaved repetitions and reports medians in its
JSON format; this script only reads that JSON and divides.
"""

import json
import platform
import subprocess
import sys

# Many short repetitions: on a shared machine whose speed drifts, the median
# of many is what keeps the ratios steady.
REPETITIONS = 40
MIN_TIME = 0.05  # seconds for each repetition of each row
COUNTS = (4, 8, 12, 16)
PROGRAM = "solveToDevNull"
STREAM_LOOP = "streamLoopToDevNull"
WRITE_LOOP = "writeLoopToDevNull"


def cpu_model():
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as cpuinfo:
            for line in cpuinfo:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or platform.machine()


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else "build/release/bench/hanoi_bench"
    rows = (PROGRAM, STREAM_LOOP, WRITE_LOOP)
    runs = len(rows) * len(COUNTS) * REPETITIONS
    # Besides MIN_TIME, each repetition spends about 0.2 s setting up and
    # searching for its number of iterations, and as much as MIN_TIME again
    # in that search.
    print(
        f"Running {bench}: {len(rows)} rows x {len(COUNTS)} counts x {REPETITIONS} "
        f"interleaved repetitions, about {runs * (0.2 + 2 * MIN_TIME) / 60:.0f} minutes...",
        file=sys.stderr,
        flush=True,
    )
    result = subprocess.run(
        [
            bench,
            f"--benchmark_filter=^({'|'.join(rows)})/",
            f"--benchmark_repetitions={REPETITIONS}",
            f"--benchmark_min_time={MIN_TIME}",
            "--benchmark_enable_random_interleaving=true",
            "--benchmark_report_aggregates_only=true",
            "--benchmark_format=json",
        ],
        stdout=subprocess.PIPE,
        check=True,
    )
    report = json.loads(result.stdout)

    medians = {}
    for run in report["benchmarks"]:
        if run.get("aggregate_name") == "median":
            name, count = run["run_name"].split("/n:")
            medians[(name, int(count))] = run
    context = report["context"]

    print(
        f"Median of {REPETITIONS} interleaved repetitions on {cpu_model()}, "
        f"{context['num_cpus']} CPUs at {context['mhz_per_cpu']} MHz:"
    )
    print()
    print("| n | moves | program, moves/s | program / stream loop | program / write loop |")
    print("|---:|---:|---:|---:|---:|")
    for count in COUNTS:
        program = medians[(PROGRAM, count)]
        stream_loop = medians[(STREAM_LOOP, count)]
        write_loop = medians[(WRITE_LOOP, count)]
        print(
            f"| {count} | {2**count - 1:,} "
            f"| {program['items_per_second'] / 1e6:.2f} M "
            f"| {program['real_time'] / stream_loop['real_time']:.2f} "
            f"| {program['real_time'] / write_loop['real_time']:.2f} |"
        )
    if context.get("library_build_type") == "debug":
        print()
        print(
            "(libbenchmark says it was built as DEBUG: that is how the library "
            "itself was packaged; the code measured is this project's own build.)"
        )


if __name__ == "__main__":
    main()
