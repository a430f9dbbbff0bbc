#!/usr/bin/env python3
"""What the Debian packaging says, against the project, a case each:
debian/copyright gives the licence of LICENSE word for word, and its
copyright line; the binary package is Multi-Arch: foreign (a program, which
a package of any architecture may run); every lintian override says why, in
a comment above it; the top entry of debian/changelog packages this release;
and each clause of the Description that gives an exit status is true of the
program, run (through EMULATOR where one is given) once in every case of
tests/program_runs.py that the clause names: a clean run, a full device, a
pipe whose reader has gone, or any lost output, which is all of those but
the clean run.

    python3 -B tests/debian_test.py --debian debian --license LICENSE --package hanoi --version VERSION \
        -- [EMULATOR...] PROGRAM
"""

import argparse
import os
import re
import unittest

import checks
import program_runs

# The cases a clause can name, by the words that name them.
NAMED_BY = (
    (r"\bfull\b", ("full device",)),
    (r"\bpipe\b|\breader\b", ("pipe without a reader",)),
    (r"cannot be written|\blost\b|\bclosed\b", ("full device", "pipe without a reader")),
)


def read(*path):
    with open(os.path.join(*path), encoding="utf-8") as text:
        return text.read()


def words(text):
    """Paragraphs as single lines of words."""
    return "\n".join(" ".join(p.split()) for p in re.split(r"\n\s*\n", text.strip()))


def field(paragraph, name):
    """A deb822 field's value, its continuation lines as plain text ("." a blank line)."""
    found = re.search(rf"^{name}:[ \t]*(.*(?:\n[ \t].*)*)", paragraph, re.M)
    if not found:
        return None
    first, *rest = found.group(1).split("\n")
    lines = ["" if line.strip() == "." else line[1:] for line in rest]
    return first, "\n".join(lines)


def packages_upstream(debian, upstream):
    """Whether the Debian version DEBIAN packages the upstream release
    UPSTREAM: it may add an epoch ("1:"), a revision ("-1", "-1.1", Ubuntu's
    "-0ubuntu1", "-1build1", "-1ubuntu0.1"), the suffixes of a binNMU, an
    NMU, a stable update or a backport ("+b1", "+nmu1", "+deb13u1",
    "~deb12u1", "~bpo12+1") and a repacked tarball's ("+dfsg"), but never
    another number: 1.1.0.1, 1.1.1 and 1.1.0~rc1 are other releases."""
    rest = r"[A-Za-z0-9.+~]+"
    return re.fullmatch(rf"([0-9]+:)?{re.escape(upstream)}([+]{rest}|~(bpo|deb)[0-9]{rest})?(-{rest})?",
                        debian) is not None


class Packaging(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.debian = checks.args.debian
        control = read(cls.debian, "control")
        cls.binary = next((p for p in re.split(r"\n\s*\n", control) if re.search(r"^Package: hanoi$", p, re.M)),
                          None)

    def test_copyright_gives_the_licence(self):
        license_text = read(checks.args.license)
        copyright_text = read(self.debian, "copyright")
        found = re.search(r"^Copyright (?:\(c\) |© )?([^\n]+)\n(.*)", license_text, re.M | re.S)
        self.assertIsNotNone(found, "LICENSE has no copyright line")
        holder, licence = found.group(1), words(found.group(2))
        files = re.search(r"^Files: \*\nCopyright: (.+)$", copyright_text, re.M)
        self.assertIsNotNone(files, "debian/copyright has no Copyright field for Files: *")
        self.assertEqual(files.group(1), holder, "debian/copyright's Copyright: is not LICENSE's")
        paragraph = next((p for p in re.split(r"\n\s*\n", copyright_text) if re.match(r"License: ", p)), None)
        given = field(paragraph, "License") if paragraph else None
        self.assertIsNotNone(given, "debian/copyright gives no licence text")
        self.assertEqual(words(given[1]).split("\n"), licence.split("\n"),
                         "debian/copyright's licence differs from LICENSE")

    def test_the_package_is_multi_arch_foreign(self):
        self.assertIsNotNone(self.binary, "debian/control has no binary package hanoi")
        self.assertRegex(self.binary, re.compile(r"^Multi-Arch: foreign$", re.M))

    def test_every_lintian_override_says_why(self):
        # An override without its reason hides a tag with no one able to tell
        # why: each is under a comment, with no blank line between.
        explained = False
        for line in read(self.debian, "source", "lintian-overrides").splitlines():
            if line.startswith("#"):
                explained = True
            elif not line.strip():
                explained = False
            else:
                self.assertTrue(explained, f'debian/source/lintian-overrides: "{line}" has no comment above it '
                                "that says why")

    def test_the_description_gives_the_program_statuses(self):
        self.assertIsNotNone(self.binary, "debian/control has no binary package hanoi")
        described = field(self.binary, "Description")
        self.assertIsNotNone(described, "debian/control: the package hanoi has no Description")
        text = " ".join(" ".join(described).split())
        claimed = 0
        for clause in re.split(r"(?<=[.;])\s+", text):
            claims = re.findall(r"status (\d+)", clause)
            named = [case for pattern, cases in NAMED_BY if re.search(pattern, clause) for case in cases]
            for claim in claims:
                for case in dict.fromkeys(named or ["clean run"]):
                    claimed += 1
                    status = program_runs.run(checks.args.command, case).status
                    self.assertEqual(status, int(claim), f'debian/control\'s Description says "{clause}"; on a '
                                     f"{case} the program's status is {status}")
        self.assertGreater(claimed, 0, "debian/control's Description gives no exit status")

    def test_debian_versions_are_told_from_other_releases(self):
        upstream = "1.2.0"
        packagings = (
            "1.2.0-1 1.2.0-12 1.2.0-1.1 1.2.0-1+b1 1.2.0-1.1+b2 1.2.0-1+deb13u1 1.2.0-1~deb12u1 1.2.0-1~bpo12+1 "
            "1.2.0-1+deb12u1~bpo11+1 1.2.0-0ubuntu1 1.2.0-1build1 1.2.0-1ubuntu0.1 1.2.0-0ubuntu0.24.04.1 "
            "1.2.0-1ubuntu1~22.04.1 1.2.0+dfsg-1 1:1.2.0-1 12:1.2.0-1+b3 1.2.0 1.2.0+b1 1.2.0+nmu1 1.2.0+deb13u1 "
            "1.2.0~bpo12+1 1.2.0~deb12u1").split()
        other_releases = (
            "1.2.1 1.2.1-1 1.3.0-1 1.2 1.2-1 1.2.0.1 1.2.0.1-1 1.20.0-1 11.2.0-1 1.2.00-1 1.2.0a-1 1.2.0~rc1 "
            "1.2.0~rc1-1 1.2.0- 1.2.0-1-1 1x2x0-1 1.2.0+ 1.2.0~bpo a:1.2.0-1 :1.2.0-1").split()
        other_releases += [" 1.2.0-1", "1.2.0-1 "]
        for version, packaged in [(v, True) for v in packagings] + [(v, False) for v in other_releases]:
            with self.subTest(version=version):
                self.assertEqual(packages_upstream(version, upstream), packaged,
                                 f'"{version}" misjudged as a Debian version of {upstream}')

    def test_the_changelog_packages_this_release(self):
        # The first line of the top entry: "package (version) distributions; urgency=...".
        top = read(self.debian, "changelog").lstrip("\n").split("\n", 1)[0]
        found = re.fullmatch(r"([a-z0-9][a-z0-9+.-]+) \(([^ ()]+)\) [a-z0-9 -]+; .+", top)
        self.assertIsNotNone(found, f'debian/changelog\'s top entry begins "{top}", not "package (version) '
                             'distribution; urgency=..."')
        package, version = checks.args.package, checks.args.version
        self.assertTrue(found[1] == package and packages_upstream(found[2], version),
                        f"debian/changelog: the top entry is for {found[1]} {found[2]}, which is not a Debian "
                        f"version of {package} {version}: add a changelog entry for the new version, or correct "
                        "NEWS's top entry")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--debian", required=True)
    parser.add_argument("--license", required=True)
    parser.add_argument("--package", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("command", nargs="+", help="[EMULATOR...] PROGRAM")
    checks.main(parser)
