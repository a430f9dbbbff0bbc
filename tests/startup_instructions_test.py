#!/usr/bin/env python3
"""Holds one whole run, under callgrind in an empty environment, to the floor
of this design, built beside the program and run alike: the program takes
more instructions than the floor, but no more than the floor and the six
lines it writes beyond the floor's one, and it calls malloc no more often
than the floor, whose standard streams are the program's. A count itself moves with the C library's choice of string
functions for the CPU, so no figure measured elsewhere is held.

    python3 tests/startup_instructions_test.py VALGRIND FLOOR PROGRAM
"""

import importlib.util
import pathlib
import sys

spec = importlib.util.spec_from_file_location(
    "measure", pathlib.Path(__file__).resolve().parent.parent / "bench" / "measure.py"
)
measure = importlib.util.module_from_spec(spec)
spec.loader.exec_module(measure)

EXTRA_LINES = 6  # the program writes seven lines, the floor one
PER_LINE = 2500  # instructions a line may cost: formatting its pieces, copying them to stdout's buffer


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    valgrind, *programs = sys.argv[1:]
    counts = [measure.callgrind(valgrind, path) for path in programs]
    for (count, allocations), path in zip(counts, programs):
        print(f"{count:>10,} instructions, {allocations} allocations: {path}")
    (floor, floor_allocations), (program, allocations) = counts
    failures = []
    if allocations > floor_allocations:
        failures.append(f"the program calls malloc {allocations} times, the floor of its design {floor_allocations}: "
                        "it allocates at start-up")
    if not floor < program:
        failures.append(f"the floor of this design takes {floor:,} instructions, the program {program:,}: the floor "
                        "should take fewer")
    if program > floor + EXTRA_LINES * PER_LINE:
        failures.append(f"the program takes {program - floor:,} instructions more than the floor of its design, "
                        f"more than {PER_LINE:,} for each of the {EXTRA_LINES} lines it writes beyond the floor's")
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()
