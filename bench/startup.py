#!/usr/bin/env python3
"""Times whole runs of programs against the first one named, the reference:
in each block every program runs once per round, in an order shuffled anew
each round (a run is faster after a run of a program like it, so no program
may keep the same neighbours), and a program's ratio for the block is its
total wall time over the reference's. Prints the median ratio over the
blocks, its quartiles, and the page faults of a run. Each program gets this
script's environment.

Each program is first copied into one temporary folder with the same call
and dropped from the page cache, so that every one is mapped as it is read
back from the disk, as an installed program is after a reboot: how a file
was written changes how many page faults mapping it takes while the pages
its writer left are cached. On a tmpfs nothing can be dropped: give --dir
a folder on a disk.

    python3 bench/startup.py [--blocks N] [--rounds N] [--dir DIR] REFERENCE PROGRAM...
"""

import argparse
import os
import random
import shutil
import statistics
import sys
import tempfile
import time


def quartiles(values):
    low, median, high = statistics.quantiles(values, n=4, method="inclusive")
    return median, low, high


def empty_environment():
    """An empty environment but for the C library's tunables, which whoever runs this may set to have glibc pick other
    string functions, as on another CPU."""
    return {name: os.environ[name] for name in ("GLIBC_TUNABLES",) if name in os.environ}


def run_once(path, env):
    """Wall time in seconds and page faults of one run in env, output to /dev/null."""
    start = time.perf_counter()
    pid = os.posix_spawn(path, [path], env, file_actions=[(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)])
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{path} failed (wait status {status})")
    return elapsed, usage.ru_minflt + usage.ru_majflt


def copy_uncached(programs, folder):
    """Copies of the programs in folder, written alike, none of their pages cached."""
    copies = []
    for i, program in enumerate(programs):
        copy = os.path.join(folder, f"{i}-{os.path.basename(program)}")
        shutil.copyfile(program, copy)
        os.chmod(copy, 0o755)
        fd = os.open(copy, os.O_RDONLY)
        try:
            os.fsync(fd)
            os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        finally:
            os.close(fd)
        copies.append(copy)
    return copies


def measure(copies, blocks, rounds, env):
    """Per program: each block's total wall time, and the faults of every run in env."""
    times = [[] for _ in copies]
    faults = [[] for _ in copies]
    for path in copies:
        run_once(path, env)  # read back from the disk once, as the first run after a reboot
    shuffled = random.Random(0)
    order = list(range(len(copies)))
    for _ in range(blocks):
        totals = [0.0] * len(copies)
        for _ in range(rounds):
            shuffled.shuffle(order)
            for i in order:
                elapsed, count = run_once(copies[i], env)
                totals[i] += elapsed
                faults[i].append(count)
        for i, total in enumerate(totals):
            times[i].append(total)
    return times, faults


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--blocks", type=int, default=30, help="blocks, one ratio each (default 30)")
    parser.add_argument("--rounds", type=int, default=100, help="runs of each program in a block (default 100)")
    parser.add_argument(
        "--dir", default=".", help="where the copies are made, on the file system to measure (default: here)"
    )
    parser.add_argument("programs", nargs="+", metavar="PROGRAM", help="the reference first, then the others")
    args = parser.parse_args()
    if len(args.programs) < 2 or args.blocks < 1 or args.rounds < 1:
        parser.error("give a reference and at least one program, and at least one block and round")
    programs = [os.path.abspath(p) for p in args.programs]
    runs = args.blocks * args.rounds * len(programs)
    print(f"{runs} runs: {args.blocks} blocks of {args.rounds} rounds of {len(programs)} programs", flush=True)
    with tempfile.TemporaryDirectory(dir=args.dir, prefix="startup-") as folder:
        times, faults = measure(copy_uncached(programs, folder), args.blocks, args.rounds, os.environ)
    reference = times[0]
    print(f"\n| program | ms a run | ratio to {args.programs[0]} (quartiles) | page faults |")
    print("|---|---:|---:|---:|")
    for program, totals, counts in zip(args.programs, times, faults):
        ratios = [t / ref for t, ref in zip(totals, reference)]
        median, low, high = quartiles(ratios) if len(ratios) > 1 else (ratios[0],) * 3
        per_run = statistics.median(totals) / args.rounds * 1000
        print(
            f"| {program} | {per_run:.3f} | {median:.3f} ({low:.3f} to {high:.3f}) "
            f"| {statistics.median(counts):.0f} |"
        )


if __name__ == "__main__":
    main()
