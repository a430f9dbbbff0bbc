#!/usr/bin/env python3
"""Holds doc/architectures.md's table of architectures to the toolchain
files: a row for amd64 and for each file, and none else, each with the
compiler package and releases its file gives, as cmake/toolchain_facts.cmake
reads them. Where --arch names this build's architecture (a g++ build), its
row must also say what the build made: --kind (static or dynamic; empty
where the build is not the default one), --packed, the branch protection
that the program is marked for (its GNU property note, as readelf shows
it), and whether the tests run under an emulator (--emulated).

    python3 tests/architectures_test.py --doc doc/architectures.md --toolchains cmake/toolchains --cmake CMAKE
        [--arch ARCH --kind static|dynamic| --packed ON|OFF --readelf READELF --program PROGRAM --emulated ON|OFF]
"""

import argparse
import os
import re
import shlex
import subprocess
import unittest

import checks
import elf_test

COLUMNS = ("architecture", "Debian releases", "compiler package", "program", "relocations packed",
           "program marked for branch protection", "tests skipped")
FACTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "cmake", "toolchain_facts.cmake")


def table(doc):
    """The rows of the doc's marked table, by architecture: each its cells after the first."""
    rows = {}
    lines = [line for line in checks.marked(doc, "architectures").splitlines() if line.startswith("|")]
    header = [cell.strip() for cell in lines[0].strip("|").split("|")] if lines else []
    if tuple(header) != COLUMNS:
        raise AssertionError(f"{doc}: the table's columns are {header}, not {list(COLUMNS)}")
    for line in lines[2:]:
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) != len(COLUMNS):
            raise AssertionError(f"{doc}: the row \"{line}\" has {len(cells)} cells, not {len(COLUMNS)}")
        rows[cells[0]] = dict(zip(COLUMNS[1:], cells[1:]))
    return rows


def toolchain_facts(cmake, path):
    """What a toolchain file says of its architecture, as CI reads it."""
    run = subprocess.run([cmake, f"-DFILE={path}", "-P", FACTS], capture_output=True, text=True, check=False)
    if run.returncode != 0:
        raise AssertionError(f"cannot read {path}:\n{run.stderr}")
    return dict(word.split("=", 1) for word in shlex.split(run.stdout))


def this_release():
    try:
        with open("/etc/os-release", encoding="utf-8") as release:
            found = re.search(r'^VERSION_ID="?([0-9]+)"?$', release.read(), re.M)
    except OSError:
        return ""
    return found.group(1) if found else ""


def for_this_release(cell):
    """A cell that differs between two releases' toolchains says so, "Debian 12: one thing<br>Debian 13: another":
    the part for this machine's release; none where it names others only."""
    found = re.search(r"(?:^|<br>)Debian " + re.escape(this_release() or "?") + r": ([^<]*)", cell)
    if found:
        return found.group(1)
    return "" if re.search(r"Debian [0-9]+: ", cell) else cell


class Table(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rows = table(checks.args.doc)
        cls.files = {name[: -len(".cmake")]: os.path.join(checks.args.toolchains, name)
                     for name in os.listdir(checks.args.toolchains) if name.endswith(".cmake")}

    def test_a_row_for_amd64_and_each_toolchain_file_and_none_else(self):
        self.assertEqual(sorted(self.rows), sorted(["amd64", *self.files]),
                         f"{checks.args.doc}'s rows are not amd64's and those of {checks.args.toolchains}/*.cmake")

    def test_each_row_gives_its_files_compiler_and_releases(self):
        for arch, path in sorted(self.files.items()):
            with self.subTest(arch=arch):
                facts = toolchain_facts(checks.args.cmake, path)
                row = self.rows.get(arch, {})
                self.assertEqual(row.get("Debian releases"), ", ".join(facts["releases"].split()),
                                 f"{arch}: the table's releases are not those of {path}")
                self.assertEqual(row.get("compiler package"), f"`g++-{facts['triplet']}`",
                                 f"{arch}: the table's compiler is not that of {path}")


class ThisBuild(unittest.TestCase):
    """The row of the architecture this tree builds, against what it built."""

    longMessage = False

    @classmethod
    def setUpClass(cls):
        rows = table(checks.args.doc)
        if checks.args.arch not in rows:
            raise AssertionError(f"{checks.args.doc} has no row for {checks.args.arch}, which this tree builds")
        cls.row = {column: for_this_release(cell) for column, cell in rows[checks.args.arch].items()}

    def test_the_tests_skipped(self):
        emulated = checks.args.emulated == "ON"
        self.assertEqual("under qemu" in self.row["tests skipped"], emulated,
                         f"{checks.args.arch}: the table says tests skipped \"{self.row['tests skipped']}\"; "
                         f"this build's tests run under an emulator: {emulated}")

    def test_the_program_as_built(self):
        kind, packed = checks.args.kind, "yes" if checks.args.packed == "ON" else "no"
        self.assertTrue(self.row["program"].startswith(f"{kind} PIE"),
                        f"{checks.args.arch}: the table says \"{self.row['program']}\"; this build made a {kind} PIE")
        self.assertTrue(self.row["relocations packed"].startswith(packed),
                        f"{checks.args.arch}: the table says packed \"{self.row['relocations packed']}\"; "
                        f"this build: {packed}")
        # What the linked program carries, not what the compiler was asked:
        # "none", or the features, "BTI, PAC", then what the cell adds.
        marked = elf_test.Elf(checks.args.readelf, checks.args.program).marked
        cell = self.row["program marked for branch protection"]
        self.assertRegex(cell, f"^{re.escape(marked)}(:|$)",
                         f"{checks.args.arch}: the table says marked \"{cell}\"; the program is marked {marked}")


def load_tests(loader, tests, pattern):
    suite = loader.loadTestsFromTestCase(Table)
    if checks.args.arch:
        suite.addTest(ThisBuild("test_the_tests_skipped"))
        # What the program is and carries tells of a default build alone.
        if checks.args.kind:
            suite.addTest(ThisBuild("test_the_program_as_built"))
    return suite


def parser():
    parse = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parse.add_argument("--doc", required=True)
    parse.add_argument("--toolchains", required=True, help="the folder of the toolchain files")
    parse.add_argument("--cmake", required=True, help="cmake, which reads the toolchain files")
    parse.add_argument("--arch", default="", help="the architecture this tree builds with g++, if any")
    parse.add_argument("--kind", default="", choices=("static", "dynamic", ""), help="empty: not a default build")
    parse.add_argument("--packed", default="OFF")
    parse.add_argument("--readelf", default="")
    parse.add_argument("--program", default="")
    parse.add_argument("--emulated", default="OFF")
    return parse


if __name__ == "__main__":
    checks.main(parser())
