#!/usr/bin/env python3
"""Judges the start-up layout by what it is for, page faults. The empty
program, the floor of this design, the program and the program linked
without the order run in turns, each copy read back from the disk as
bench/startup.py does, in an empty environment. A run's count moves by a
fault or two with where address randomisation puts the stack, so each
program is judged by the mean of its runs: the program must take no more
faults than the floor of its design (within one fault, or two where the
order was made with another toolchain, whose program calls code the order
does not name), and the order must earn its keep. Where the C library and the kernel are those the docs' table
of page faults names, each row is held to its mean too.

    python3 tests/startup_faults_test.py --dir DIR --doc doc/performance.md --order cmake/startup.order \
        EMPTY FLOOR UNORDERED PROGRAM
"""

import argparse
import importlib.util
import os
import pathlib
import platform
import re
import statistics
import sys
import tempfile

BENCH = pathlib.Path(__file__).resolve().parent.parent / "bench"


def load(name):
    spec = importlib.util.spec_from_file_location(name, BENCH / f"{name}.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


startup = load("startup")
startup_order = load("startup_order")

ROUNDS = 60
ABOVE_FLOOR = 1  # faults the program may take beyond the floor of its design
ABOVE_FLOOR_ELSEWHERE = 2  # the same, where another toolchain made the order
EARNED = 5  # faults the order must save at least; it saves 10 where the table was measured
MARKER = "<!-- page faults:"
# The docs' rows, in the order the programs are given.
ROWS = (
    "empty static program, `bench/hanoi_empty`",
    "floor of this design, `bench/hanoi_floor`",
    "hanoi without the order, `bench/hanoi_unordered`",
    "hanoi, static PIE (the default)",
)


def table(doc):
    """The stated faults of each row, the tolerance, and the C library and kernel they are for."""
    text = pathlib.Path(doc).read_text(encoding="utf-8")
    at = text.find(MARKER)
    marker = at >= 0 and re.match(r"<!-- page faults:.*?within (\d+) faults.*?(glibc [0-9.]+).*?Linux (\d+\.\d+)",
                                  text[at:], re.S)
    if not marker:
        sys.exit(f"{doc} lost the marker \"{MARKER} ... within N faults ... glibc X.Y ... Linux X.Y\" above the "
                 "table of page faults (a contract listed in HACKING.md)")
    stated = {}
    for row in ROWS:
        found = re.search(rf"^\| {re.escape(row)} \| (\d+) \|$", text[at:], re.M)
        if not found:
            sys.exit(f"{doc}'s table of page faults has no row \"| {row} | N |\" (a contract listed in HACKING.md)")
        stated[row] = int(found.group(1))
    return stated, int(marker.group(1)), marker.group(2), marker.group(3)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--dir", required=True, help="where the copies are made, on a disk")
    parser.add_argument("--doc", required=True, help="doc/performance.md")
    parser.add_argument("--order", required=True, help="cmake/startup.order")
    parser.add_argument("programs", nargs=4, metavar="PROGRAM", help="empty, floor, unordered, program")
    args = parser.parse_args()
    stated, tolerance, glibc, kernel = table(args.doc)

    with tempfile.TemporaryDirectory(dir=args.dir, prefix="faults-") as folder:
        copies = startup.copy_uncached(args.programs, folder)
        _, faults = startup.measure(copies, 1, ROUNDS, {})
    measured = dict(zip(ROWS, (statistics.fmean(runs) for runs in faults)))
    empty, floor, unordered, program = (measured[row] for row in ROWS)
    for row, path in zip(ROWS, args.programs):
        print(f"{measured[row]:5.1f} faults a run: {path} ({row})")

    with open(args.order, encoding="utf-8") as order:
        made_with = next((line for line in order if line.startswith("# toolchain: ")), "").strip()
    above_floor = ABOVE_FLOOR
    if made_with != startup_order.header(args.programs[3])[-1]:
        above_floor = ABOVE_FLOOR_ELSEWHERE
        print(f"{args.order} was made with another toolchain ({made_with}): up to {above_floor} faults a run "
              "above the floor allowed")

    failures = []
    if program > floor + above_floor:
        failures.append(f"the program takes {program:.1f} page faults a run, the floor of its design {floor:.1f}: "
                        f"start-up touches more than the layout put together (more than {above_floor} above)")
    if program > unordered - EARNED:
        failures.append(f"the program takes {program:.1f} page faults a run, {unordered:.1f} linked without the order: "
                        f"the order saves fewer than {EARNED}")

    here_glibc = os.confstr("CS_GNU_LIBC_VERSION")
    here_kernel = ".".join(platform.release().split(".")[:2])
    if here_glibc == glibc and here_kernel == kernel:
        for row in ROWS:
            if abs(measured[row] - stated[row]) > tolerance:
                failures.append(f"{args.doc} says {stated[row]} page faults for \"{row}\", measured {measured[row]:.1f}: "
                                "measure them again and mend the table")
        if not failures:
            print(f"{args.doc}'s table of page faults holds within {tolerance}")
    else:
        print(f"{args.doc}'s table of page faults is for {glibc} and Linux {kernel}, this is {here_glibc} and "
              f"Linux {here_kernel}: its figures not compared (empty program {empty:.1f})")
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()
