#!/usr/bin/env python3
"""Judges the start-up layout by what it is for, page faults. The empty
program, the floor of this design, the program and the program linked
without the order run in turns, each copy read back from the disk as
bench/startup.py does, in an empty environment. A run's count moves by a
fault or two with where address randomisation puts the stack, so each
program is judged by the mean of its runs: the program must take no more
faults than the floor of its design (within one fault, or two where the
order was made with another toolchain, whose program calls code the order
does not name), and the order must earn its keep. Only these relations are
held: a count itself moves with the machine's page cache, file system, CPU
and kernel, so no figure measured elsewhere is.

    python3 tests/startup_faults_test.py --dir DIR --order cmake/startup.order EMPTY FLOOR UNORDERED PROGRAM
"""

import argparse
import importlib.util
import pathlib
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
EARNED = 5  # faults the order must save at least
ROWS = (
    "empty static program",
    "floor of this design",
    "program without the order",
    "program",
)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--dir", required=True, help="where the copies are made, on a disk")
    parser.add_argument("--order", required=True, help="cmake/startup.order")
    parser.add_argument("programs", nargs=4, metavar="PROGRAM", help="empty, floor, unordered, program")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(dir=args.dir, prefix="faults-") as folder:
        copies = startup.copy_uncached(args.programs, folder)
        _, faults = startup.measure(copies, 1, ROUNDS, startup.empty_environment())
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
    if not empty < floor:
        failures.append(f"the empty program takes {empty:.1f} page faults a run, the floor of this design {floor:.1f}: "
                        "the copies were not read back from the disk alike")
    if program > floor + above_floor:
        failures.append(f"the program takes {program:.1f} page faults a run, the floor of its design {floor:.1f}: "
                        f"start-up touches more than the layout put together (more than {above_floor} above)")
    if program > unordered - EARNED:
        failures.append(f"the program takes {program:.1f} page faults a run, {unordered:.1f} linked without the order: "
                        f"the order saves fewer than {EARNED}")

    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()
