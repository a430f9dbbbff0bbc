#!/usr/bin/env python3
"""What the Debian packaging says, against the project: debian/copyright gives
the licence of LICENSE word for word, and its copyright line; the binary
package is Multi-Arch: foreign (a program, which a package of any
architecture may run); every lintian override says why, in a comment above
it; and each clause of the Description that gives an exit status is true of
the program, run (through EMULATOR where one is given) for every case the
clause names: a clean run, a full device, a pipe whose reader has gone
(with SIGPIPE at its default, as a shell starts it, whose status for it is
128 + SIGPIPE), or any lost output, which is all of those but the clean run.

    python3 tests/debian_test.py DEBIAN LICENSE [EMULATOR...] PROGRAM
"""

import os
import re
import subprocess
import sys

# The cases a clause can name, by the words that name them.
NAMED_BY = (
    (r"\bfull\b", ("full device",)),
    (r"\bpipe\b|\breader\b", ("pipe without a reader",)),
    (r"cannot be written|\blost\b|\bclosed\b", ("full device", "pipe without a reader")),
)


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


def status_of(command, case):
    """The program's exit status in one case; a signal as a shell gives it, 128 + the signal."""
    if case == "pipe without a reader":
        reader, writer = os.pipe()
        os.close(reader)
        with os.fdopen(writer, "wb") as out:
            code = subprocess.run(command, stdout=out, stderr=subprocess.DEVNULL, check=False).returncode
    else:
        with open("/dev/full" if case == "full device" else os.devnull, "wb") as out:
            code = subprocess.run(command, stdout=out, stderr=subprocess.DEVNULL, check=False).returncode
    return 128 - code if code < 0 else code


def description_failures(control, command):
    binary = next((p for p in re.split(r"\n\s*\n", control) if re.search(r"^Package: hanoi$", p, re.M)), None)
    if binary is None:
        return ["debian/control has no binary package hanoi"]
    failures = []
    if not re.search(r"^Multi-Arch: foreign$", binary, re.M):
        failures.append("debian/control: the package hanoi is not Multi-Arch: foreign")
    described = field(binary, "Description")
    if described is None:
        return failures + ["debian/control: the package hanoi has no Description"]
    text = " ".join(" ".join(described).split())
    measured = {}
    for clause in re.split(r"(?<=[.;])\s+", text):
        claims = re.findall(r"status (\d+)", clause)
        if not claims:
            continue
        cases = [case for pattern, named in NAMED_BY if re.search(pattern, clause) for case in named] or ["clean run"]
        for claim in claims:
            for case in dict.fromkeys(cases):
                if case not in measured:
                    measured[case] = status_of(command, case)
                if measured[case] != int(claim):
                    failures.append(f"debian/control's Description says \"{clause}\"; on a {case} the program's "
                                    f"status is {measured[case]}")
    return failures


def copyright_failures(copyright_text, license_text):
    found = re.search(r"^Copyright (?:\(c\) |© )?([^\n]+)\n(.*)", license_text, re.M | re.S)
    if not found:
        return ["LICENSE has no copyright line"]
    holder, licence = found.group(1), words(found.group(2))
    failures = []
    files = re.search(r"^Files: \*\nCopyright: (.+)$", copyright_text, re.M)
    if not files:
        failures.append("debian/copyright has no Copyright field for Files: *")
    elif files.group(1) != holder:
        failures.append(f"debian/copyright says Copyright: {files.group(1)}; LICENSE says {holder}")
    paragraph = next((p for p in re.split(r"\n\s*\n", copyright_text) if re.match(r"License: ", p)), None)
    given = field(paragraph, "License") if paragraph else None
    if given is None:
        return failures + ["debian/copyright gives no licence text"]
    packaged = words(given[1])
    if packaged != licence:
        wanted, got = licence.split("\n"), packaged.split("\n")
        at = next((i for i, (a, b) in enumerate(zip(wanted, got)) if a != b), min(len(wanted), len(got)))
        failures.append(f"debian/copyright's licence differs from LICENSE: it has\n    \"{(got + ['(the end)'])[at]}\"\n"
                        f"  instead of\n    \"{(wanted + ['(the end)'])[at]}\"")
    return failures


def override_failures(overrides):
    """An override without its reason hides a tag with no one able to tell why: each is under a comment, with no
    blank line between."""
    failures = []
    explained = False
    for line in overrides.splitlines():
        if line.startswith("#"):
            explained = True
        elif not line.strip():
            explained = False
        elif not explained:
            failures.append(f"debian/source/lintian-overrides: \"{line}\" has no comment above it that says why")
    return failures


def read(path):
    with open(path, encoding="utf-8") as text:
        return text.read()


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    debian, license_path, *command = sys.argv[1:]
    failures = (
        copyright_failures(read(os.path.join(debian, "copyright")), read(license_path))
        + description_failures(read(os.path.join(debian, "control")), command)
        + override_failures(read(os.path.join(debian, "source", "lintian-overrides")))
    )
    if failures:
        sys.exit("the packaging says what the project does not:\n  " + "\n  ".join(failures))
    print("debian/copyright gives the terms of LICENSE; debian/control: Multi-Arch: foreign, and the Description's "
          "statuses are the program's; every lintian override says why")


if __name__ == "__main__":
    main()
