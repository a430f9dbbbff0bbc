#!/usr/bin/env python3
"""Holds the program this tree built to what its ELF file must show, as
readelf reads it once:

    python3 tests/elf_test.py --check protections --readelf READELF --program PROGRAM --expected EXPECTED OBJ...
    python3 tests/elf_test.py --check linking --readelf READELF --program PROGRAM --kind static|dynamic
        --cxx CXX --flags FLAGS [--emulator EMULATOR] --work-dir DIR OBJ...

protections: every protection that configure found the toolchain could
give (EXPECTED, a ";" list of pie, static, relro, now, noexecstack, relr
and fortify, the last for calls of the C library's checked functions in the
program's own objects).

linking: how the program is linked, judged against what the toolchain can
do, asked here again rather than of configure's probes, so that a probe that
wrongly fails cannot take its check along. A build to be linked statically
must be a static PIE where the compiler finds rcrt1.o, libc.a and
libstdc++.a, with packed relocations where the linker packs a small static
PIE's and it then runs (through EMULATOR, where given), keeping almost none
of the static libraries' functions that --gc-sections drops; where no
static PIE is possible, a dynamic PIE. A dynamic build must name an
interpreter.
"""

import argparse
import os
import re
import shlex
import subprocess
import tempfile
import unittest

import checks


class Elf:
    """What readelf says of one file: its type, segments, dynamic entries,
    branch protection notes and symbols."""

    def __init__(self, readelf, path):
        run = subprocess.run(
            [readelf, "-W", "--file-header", "--program-headers", "--dynamic", "--notes", "--syms", path],
            capture_output=True, text=True, check=False,
        )
        if run.returncode != 0:
            raise AssertionError(f"readelf cannot read {path} (status {run.returncode}):\n{run.stderr}")
        self.path, self.text = path, run.stdout
        # What a failure shows: all but the symbols, thousands in a static program.
        self.headers = self.text.split("\nSymbol table ")[0]
        found = re.search(r"^\s+Type:\s+(\S+)", self.text, re.M)
        self.type = found.group(1) if found else None
        # A segment's flags, "RW" or "R E" (read as "RE"), come before its alignment.
        self.segments = {}
        for fields in (line.split() for line in self.text.splitlines()):
            if len(fields) >= 8 and re.fullmatch(r"[A-Z_]+", fields[0]) and fields[1].startswith("0x"):
                self.segments.setdefault(fields[0], "".join(fields[6:-1]))
        self.dynamic = dict(re.findall(r"^\s+0x[0-9a-f]+ \((\w+)\)\s+(.*)$", self.text, re.M))
        found = re.search(r"feature: ([A-Z0-9, ]*[A-Z0-9])", self.text)
        self.marked = found.group(1) if found else "none"
        self.symtab = "Symbol table '.symtab'" in self.text
        self.defined, _ = symbols(self.text)

    def binds_now(self):
        return self.dynamic.get("FLAGS") == "BIND_NOW" or "NOW" in self.dynamic.get("FLAGS_1", "").split()


def symbols(text):
    """The names of readelf's symbol tables in TEXT, (defined, undefined)."""
    defined, undefined = set(), set()
    for fields in (line.split() for line in text.splitlines()):
        # Num: Value Size Type Bind Vis Ndx Name
        if len(fields) == 8 and fields[0].endswith(":") and fields[0][:-1].isdigit():
            if fields[6] == "UND":
                undefined.add(fields[7])
            elif fields[6].isdigit():
                defined.add(fields[7])
    return defined, undefined


# What a program may be held to: what it then has, and whether readelf shows it.
FACTS = {
    "pie": ("type DYN (a PIE)", lambda elf: elf.type == "DYN"),
    "static": ("no interpreter (a static link)", lambda elf: "INTERP" not in elf.segments),
    "dynamic": ("an interpreter (a dynamic link)", lambda elf: "INTERP" in elf.segments),
    "relr": ("DT_RELR (packed relative relocations)", lambda elf: "RELR" in elf.dynamic),
    "relro": ("a GNU_RELRO segment", lambda elf: "GNU_RELRO" in elf.segments),
    "now": ("BIND_NOW", Elf.binds_now),
    # Its alignment is 0x10 from ld.bfd, 0 from lld: only the flags count.
    "noexecstack": ("a GNU_STACK of flags RW, not executable", lambda elf: elf.segments.get("GNU_STACK") == "RW"),
}

# What each link must make, in those facts: a static PIE, the dynamic PIE a
# static build falls back to where the toolchain links none, and a dynamic
# program, which the hardening makes a PIE where it can.
LINKS = {
    "static PIE": ("pie", "static"),
    "dynamic PIE": ("pie", "dynamic"),
    "dynamic": ("dynamic",),
}


class Program(unittest.TestCase):
    longMessage = False
    elf = None

    @classmethod
    def setUpClass(cls):
        if not checks.args.readelf:
            raise unittest.SkipTest("readelf is not installed (Debian: binutils)")
        if Program.elf is None:
            Program.elf = Elf(checks.args.readelf, checks.args.program)

    def assert_facts(self, facts, why):
        lacking = [FACTS[fact][0] for fact in facts if not FACTS[fact][1](self.elf)]
        if lacking:
            self.fail(f"{self.elf.path} should have {'; '.join(lacking)}, as {why}:\n{self.elf.headers}")


class Protections(Program):
    def test_every_protection_the_toolchain_gives(self):
        expected = [name for name in checks.args.expected.split(";") if name]
        unknown = sorted(set(expected) - set(FACTS) - {"fortify"})
        self.assertEqual(unknown, [], "configure expects protections this check does not know")
        self.assert_facts([name for name in expected if name != "fortify"],
                          f"configure found the toolchain could give them ({checks.args.expected})")
        if "fortify" in expected:
            _, called = symbols(readelf("--syms", *objects()))
            self.assertTrue([name for name in called if re.fullmatch(r"__[a-z]+_chk", name)],
                            f"the program's objects {objects()} call no __*_chk function, "
                            "though the toolchain fortifies a call like the program's")


class Linking(Program):
    def setUp(self):
        self.flags = shlex.split(checks.args.flags)
        folder = tempfile.TemporaryDirectory(dir=checks.args.work_dir, prefix="link-")
        self.addCleanup(folder.cleanup)
        self.folder = folder.name

    def cxx(self, *arguments):
        return subprocess.run([checks.args.cxx, *self.flags, *arguments], capture_output=True, text=True, check=False)

    def test_linked_as_the_toolchain_can(self):
        if checks.args.kind == "dynamic":
            self.assert_facts(LINKS["dynamic"], "it was to be linked dynamically")
            return
        # The compiler prints the name back, not a path, when it has no such file.
        missing = [part for part in ("rcrt1.o", "libc.a", "libstdc++.a")
                   if not os.path.isabs(self.cxx(f"-print-file-name={part}").stdout.strip())]
        if missing:
            self.assert_facts(LINKS["dynamic PIE"], f"{checks.args.cxx} finds no {', '.join(missing)} for a static PIE")
            return
        self.assert_facts(LINKS["static PIE"], f"{checks.args.cxx} finds what a static PIE needs")
        with self.subTest("packed relocations"):
            if self.linker_packs():
                self.assert_facts(("relr",), "the linker packs a static PIE's relocations")
        with self.subTest("--gc-sections"):
            self.assert_few_dropped_functions_kept()

    def linker_packs(self):
        """Whether the linker packs a small static PIE's relocations, and the result runs: some linkers take the
        option and only warn that they ignore it, and a C library older than glibc 2.36 links it but cannot
        start the program."""
        source, packed = os.path.join(self.folder, "packed.cpp"), os.path.join(self.folder, "packed")
        with open(source, "w", encoding="utf-8") as file:
            file.write('#include <cstdio>\nint main() { return std::puts("packed") < 0; }\n')
        if self.cxx("-fPIE", "-static-pie", "-Wl,-z,pack-relative-relocs", source, "-o", packed).returncode != 0:
            return False
        emulator = [word for word in checks.args.emulator.split(";") if word]
        ran = subprocess.run([*emulator, packed], capture_output=True, text=True, check=False)
        return "RELR" in Elf(checks.args.readelf, packed).dynamic and ran.returncode == 0 and ran.stdout == "packed\n"

    def assert_few_dropped_functions_kept(self):
        # The static libraries are built one function to a section: the
        # linker names each that it drops, and the program must define
        # almost none of them. Some are only copies of a function that
        # another file's section defines, and stay.
        link = self.cxx("-static-pie", "-Wl,--gc-sections", "-Wl,--print-gc-sections", *objects(),
                        "-o", os.path.join(self.folder, "collected"))
        self.assertEqual(link.returncode, 0, "the program's objects do not link as a static PIE with "
                                             f"--gc-sections:\n{link.stdout}{link.stderr}")
        dropped = {re.sub(r"^(unlikely|hot|startup|exit)\.", "", name)
                   for name in re.findall(r"removing unused section '\.text\.([^'\[]+)", link.stdout + link.stderr)}
        if not dropped or not self.elf.symtab:
            print("no symbols to judge --gc-sections by")
            return
        kept = sorted(dropped & self.elf.defined)
        print(f"{self.elf.path} keeps {len(kept)} of the {len(dropped)} functions --gc-sections drops")
        self.assertLess(len(kept), len(dropped) - len(kept),
                        f"{self.elf.path} keeps {len(kept)} of the {len(dropped)} functions that --gc-sections "
                        f"drops from its objects' link, such as {', '.join(kept[:5])}")


def objects():
    """The program's own objects: CMake gives them as one ";" list or as words."""
    return [path for word in checks.args.objects for path in word.split(";") if path]


def readelf(*arguments):
    run = subprocess.run([checks.args.readelf, "-W", *arguments], capture_output=True, text=True, check=False)
    if run.returncode != 0:
        raise AssertionError(f"readelf {' '.join(arguments)} failed (status {run.returncode}):\n{run.stderr}")
    return run.stdout


def load_tests(loader, tests, pattern):
    return loader.loadTestsFromTestCase(Protections if checks.args.check == "protections" else Linking)


def parser():
    parse = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parse.add_argument("--check", choices=("protections", "linking"), required=True)
    parse.add_argument("--readelf", default="", help="readelf, empty where it was not found")
    parse.add_argument("--program", required=True)
    parse.add_argument("--expected", default="", help="protections: a ';' list of those configure found possible")
    parse.add_argument("--kind", choices=("static", "dynamic"), help="linking: how the build was to link it")
    parse.add_argument("--cxx", help="linking: the compiler")
    parse.add_argument("--flags", default="", help="linking: the compiler and linker flags the build links with")
    parse.add_argument("--emulator", default="", help="linking: a ';' list, what runs the target's programs")
    parse.add_argument("--work-dir", help="linking: where the probes are linked")
    parse.add_argument("objects", nargs="+", help="the program's own objects")
    return parse


if __name__ == "__main__":
    checks.main(parser())
