#!/usr/bin/env python3
"""Prints the order in which a static x86-64 program's start-up first
touches its functions, then its data, as lld's --symbol-ordering-file reads
it. The build links the program in that order (cmake/startup.order), so that
what start-up touches shares as few pages as it can:

    python3 bench/startup_order.py build/release/hanoi >cmake/startup.order

The functions come from one run stepped an instruction at a time under
ptrace, as it runs on this machine; the data from one run under valgrind's
lackey (Debian package valgrind), which sees every load and store. Both runs
get the same small environment. Objects of 4 KiB or more that start-up
touches go last, so that the small ones share pages.

Where this machine cannot step the program (not x86-64, valgrind missing,
ptrace refused), it says why and exits with status 77, which
tests/startup_order_test.py, the check that the committed order is the
program's own, takes as a skip.
"""

import bisect
import ctypes
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

ENVIRONMENT = {"PATH": "/usr/bin:/bin", "HOME": "/", "LANG": "C.UTF-8"}
# The C library's choices for this processor, beyond the variants of its
# IFUNC functions: one of these runs, by the vendor.
VENDOR_FUNCTIONS = ("handle_amd", "handle_intel", "handle_zhaoxin", "intel_check_word")
BIG_OBJECT = 4096
UNAVAILABLE = 77  # what the check takes as a skip (tests/checks.py)
# How the order is made, as HACKING.md gives it and the order file says.
MADE_BY = "python3 bench/startup_order.py build/release/hanoi >cmake/startup.order"


def fail(message, status=1):
    print(f"startup_order.py: {message}", file=sys.stderr)
    sys.exit(status)


def unavailable(message):
    """Ends the run for want of something this machine lacks."""
    fail(message, UNAVAILABLE)


def symbols(program):
    """(code, data, ifuncs): code and data as sorted (address, size, name)."""
    out = subprocess.run(["readelf", "-sW", program], capture_output=True, text=True, check=True).stdout
    code, data, ifuncs = [], [], set()
    for line in out.splitlines():
        fields = line.split()
        # Num: Value Size Type Bind Vis Ndx Name; thread-local symbols hold
        # offsets, not addresses, and are left out.
        if len(fields) != 8 or not fields[0].endswith(":") or fields[1] == "Value" or fields[6] in ("UND", "ABS"):
            continue
        entry = (int(fields[1], 16), int(fields[2], 0), fields[7])
        if fields[3] == "FUNC":
            code.append(entry)
        elif fields[3] == "OBJECT":
            data.append(entry)
    # readelf names an IFUNC's type by number; nm marks it "i".
    out = subprocess.run(["nm", "--defined-only", program], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] == "i":
            ifuncs.add(fields[2])
    # Some, such as strcmp, are local to the C library and marked "t"; their
    # resolvers are named after them.
    ifuncs.update(name[: -len("_ifunc")] for _, _, name in code if name.endswith("_ifunc"))
    return sorted(code), sorted(data), ifuncs


def finder(table):
    """A function from an offset to the names of the symbols that hold it, sorted."""
    starts = [entry[0] for entry in table]

    def find(offset):
        last = bisect.bisect_right(starts, offset) - 1
        names = []
        i = last
        # Aliases share their start.
        while i >= 0 and starts[i] == starts[last]:
            start, size, name = table[i]
            if offset < start + max(size, 1):
                names.append(name)
            i -= 1
        return sorted(names)

    return find


def stepped_offsets(program):
    """Offsets of the instructions one run executes, in the order first executed."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.ptrace.restype = ctypes.c_long
    libc.ptrace.argtypes = [ctypes.c_long, ctypes.c_long, ctypes.c_void_p, ctypes.c_void_p]
    traceme, peekuser, singlestep = 0, 3, 9
    rip = ctypes.c_void_p(16 * 8)  # struct user_regs_struct's rip
    pid = os.fork()
    if pid == 0:
        null = os.open(os.devnull, os.O_WRONLY)
        os.dup2(null, 1)
        if libc.ptrace(traceme, 0, None, None) != 0:
            os._exit(1)
        os.execve(program, [program], ENVIRONMENT)
    _, status = os.waitpid(pid, 0)
    if not os.WIFSTOPPED(status):
        unavailable("cannot trace the program with ptrace here")
    with open(f"/proc/{pid}/maps", encoding="utf-8") as maps:
        base = min(int(line.split("-")[0], 16) for line in maps if line.rstrip().endswith(program))
    seen, order = set(), []
    while True:
        address = libc.ptrace(peekuser, pid, rip, None) & 0xFFFFFFFFFFFFFFFF
        if address not in seen:
            seen.add(address)
            order.append(address - base)
        libc.ptrace(singlestep, pid, None, None)
        _, status = os.waitpid(pid, 0)
        if os.WIFEXITED(status) or os.WIFSIGNALED(status):
            break
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        fail(f"the stepped run of {program} failed (wait status {status})")
    return order


def touched_data(program):
    """Offsets of the data one run loads and stores, in the order first touched."""
    with open(program, "rb") as elf:
        header = elf.read(32)
    if header[:4] != b"\x7fELF" or header[4] != 2:
        fail(f"{program} is not a 64-bit ELF file")
    entry = struct.unpack_from("<Q", header, 24)[0]
    with tempfile.TemporaryDirectory() as folder:
        log = os.path.join(folder, "lackey.log")
        with open(os.devnull, "wb") as null:
            subprocess.run(
                ["valgrind", "--tool=lackey", "--trace-mem=yes", f"--log-file={log}", program],
                env=ENVIRONMENT,
                stdout=null,
                check=True,
            )
        base = None
        order = []
        with open(log, encoding="utf-8") as trace:
            for line in trace:
                if base is None and line.startswith("I "):
                    # The first instruction is the entry point.
                    base = int(line.split()[1].split(",")[0], 16) - entry
                elif line[:2] in (" L", " S", " M") and base is not None:
                    order.append(int(line.split()[1].split(",")[0], 16) - base)
    return order


def make_order(program):
    """The symbols of the order for PROGRAM, and the names of its IFUNCs."""
    code, data, ifuncs = symbols(program)
    find_code, find_data = finder(code), finder(data)
    sizes = {name: size for _, size, name in data}
    order, seen = [], set()

    def add(name):
        if name not in seen:
            seen.add(name)
            order.append(name)

    for offset in stepped_offsets(program):
        for name in find_code(offset):
            add(name)
    big = []
    for offset in touched_data(program):
        for name in find_data(offset):
            if sizes[name] < BIG_OBJECT:
                add(name)
            elif name not in big:
                big.append(name)
    for name in big:
        add(name)

    return order, ifuncs


def header(program):
    """The order file's header: how it is made, and for what."""
    comment = subprocess.run(["readelf", "-p", ".comment", program], capture_output=True, text=True).stdout
    compilers = sorted(set(re.findall(r"GCC: \([^)]*\) [0-9.]+|clang version [0-9.]+", comment)))
    glibc = subprocess.run(["getconf", "GNU_LIBC_VERSION"], capture_output=True, text=True).stdout.strip()
    return [
        "# The order in which the static program's start-up first touches its",
        "# functions and data, for lld's --symbol-ordering-file. Made by:",
        "#   " + MADE_BY,
        "# architecture: x86_64",
        f"# toolchain: {', '.join(compilers) or 'unknown'}; {glibc}",
    ]


def cpu_choice(name, ifuncs):
    """Whether the C library runs NAME only on some processors."""
    return name in VENDOR_FUNCTIONS or any(name.startswith(f"__{ifunc}_") for ifunc in ifuncs)


def differences(stated, made, ifuncs):
    """What keeps the order file's lines STATED from being the order MADE,
    leaving out the functions this machine's processor picks; None when
    nothing does."""
    stated = [line for line in stated if not line.startswith("#") and not cpu_choice(line, ifuncs)]
    made = [name for name in made if not name.startswith("#") and not cpu_choice(name, ifuncs)]
    if stated == made:
        return None
    missing = [name for name in made if name not in stated]
    extra = [name for name in stated if name not in made]
    return (f"{len(missing)} symbols missing (such as {', '.join(missing[:5]) or 'none'}), {len(extra)} not "
            f"touched (such as {', '.join(extra[:5]) or 'none'}), or the order moved; make it again:\n  {MADE_BY}")


def main():
    args = sys.argv[1:]
    if len(args) != 1:
        fail("usage: startup_order.py PROGRAM", 2)
    if os.uname().machine != "x86_64":
        unavailable("steps x86-64 programs only")
    if not shutil.which("valgrind"):
        unavailable("needs valgrind (Debian: valgrind) to see the data start-up touches")
    program = os.path.realpath(args[-1])
    order, _ = make_order(program)
    print("\n".join(header(program) + order))


if __name__ == "__main__":
    main()
