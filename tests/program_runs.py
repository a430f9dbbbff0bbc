"""The ways the program ends, a case each, and one run of it per case: the
checks that hold a document's claims to the program share this table, so
that each claim is judged against the same run, and each case is run once.

A case gives where standard output goes, and the status and standard error
the program must end with there. A status is as a shell reports it: a
signal's is 128 + the signal (a pipe whose reader has gone ends the program
by SIGPIPE, at its default as a shell leaves it, 141).
"""

import collections
import functools
import os
import signal
import subprocess

Case = collections.namedtuple("Case", "name output status stderr")
Run = collections.namedtuple("Run", "status stdout stderr")

CASES = (
    Case("clean run", "a pipe read to its end", 0, ""),
    Case("full device", "/dev/full", 1, "hanoi: write error: No space left on device\n"),
    Case("pipe without a reader", "a pipe whose reader has gone", 128 + signal.SIGPIPE, ""),
)
BY_NAME = {case.name: case for case in CASES}


@functools.lru_cache(maxsize=None)
def _run(command, name):
    case = BY_NAME[name]
    if case.name == "pipe without a reader":
        reader, writer = os.pipe()
        os.close(reader)
        out = os.fdopen(writer, "wb")
    elif case.name == "clean run":
        out = subprocess.PIPE
    else:
        out = open(case.output, "wb")
    try:
        # subprocess restores SIGPIPE to its default in the child, as a shell does.
        done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.PIPE, check=False)
    finally:
        if out is not subprocess.PIPE:
            out.close()
    status = 128 - done.returncode if done.returncode < 0 else done.returncode
    return Run(status, done.stdout or b"", done.stderr.decode(errors="replace"))


def run(command, name):
    """The program's run (COMMAND, a list) in the case NAME, made once."""
    return _run(tuple(command), name)


def lapses(command, names=None):
    """How the runs of the cases NAMES (every case by default) differ from the table."""
    found = []
    for name in names or BY_NAME:
        case, done = BY_NAME[name], run(command, name)
        if done.status != case.status or done.stderr != case.stderr:
            found.append(f"on a {name} the program ends with status {done.status} and standard error "
                         f"{done.stderr!r}, not {case.status} and {case.stderr!r}")
    return found
