#!/usr/bin/env python3
"""Holds what the README, doc/behaviour.md and the man page say of the
program to the program itself, run (through EMULATOR where one is given)
once in each of the cases of tests/program_runs.py: its output (the
README's example), its size in bytes, its exit statuses and its
diagnostics. The man page's BUGS tells of the C library's start-up, not of
the program, and is left out of the claims (tests/program_test.cpp holds it
to what it measures).

    python3 -B tests/docs_test.py --readme README.md --behaviour doc/behaviour.md --page build/hanoi.1 \
        -- [EMULATOR...] PROGRAM
"""

import argparse
import re
import unittest

import checks
import program_runs


def read(path):
    with open(path, encoding="utf-8") as file:
        return file.read()


def prose(text):
    return " ".join(text.split())


def without_bugs(page):
    """The page without its section BUGS, up to the next section or the end."""
    return re.sub(r"^\.SH BUGS\n.*?(?=^\.SH |\Z)", "", page, flags=re.M | re.S)


def page_diagnostics(page):
    """Each line of the page that gives a diagnostic, its markup taken away."""
    texts = []
    for line in re.findall(r"^.*hanoi: .*$", page, re.M):
        line = re.sub(r"^\.[A-Z]+ ", "", line)
        line = re.sub(r'\\\(lq|\\\(rq|"|[.,;]$', "", line)
        texts.append(" ".join(line.split()))
    return texts


class Documents(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        command = checks.args.command
        cls.output = program_runs.run(command, "clean run").stdout.decode()
        cls.size = len(program_runs.run(command, "clean run").stdout)
        cls.statuses = sorted({program_runs.run(command, case.name).status for case in program_runs.CASES})
        message = program_runs.run(command, "full device").stderr.strip()
        found = re.fullmatch(r"(hanoi: write error): (.+)", message)
        # What it prints, as a document may quote it: whole, with the reason
        # as a placeholder, or without a reason, as when the system gives none.
        cls.diagnostics = {message}
        if found:
            cls.diagnostics |= {found[1] + ": reason", found[1] + ": REASON", found[1]}
        cls.readme = read(checks.args.readme)
        cls.behaviour = read(checks.args.behaviour)
        cls.page = read(checks.args.page)

    def test_the_program_ends_as_the_cases_say(self):
        self.assertEqual(program_runs.lapses(checks.args.command), [])
        message = program_runs.run(checks.args.command, "full device").stderr.strip()
        self.assertRegex(message, r"^hanoi: write error: .+$")

    def test_the_readme_example_is_the_whole_output(self):
        found = re.search(r"```\n([^`]*)```", checks.marked(checks.args.readme, "output"))
        self.assertIsNotNone(found, "the README's part marked output has no block")
        self.assertEqual(found[1], self.output,
                         "the block of the README's part marked output is not the program's output")

    def check_claims(self, doc, text, quoted):
        text = prose(text)
        for claim in re.findall(r"[0-9,]+ bytes", text):
            self.assertEqual(claim, f"{self.size} bytes", f'{doc} says "{claim}"; the output is {self.size} bytes')
        for claim in re.findall(r"status ([0-9]+)", text):
            self.assertIn(int(claim), self.statuses, f'{doc} says "status {claim}"; the program ends with '
                          f"{self.statuses}")
        for text in quoted:
            self.assertIn(text, self.diagnostics, f'{doc} quotes "{text}", which the program never prints')

    def test_the_claims_of_each_document(self):
        for doc, text in (("the README", self.readme), ("doc/behaviour.md", self.behaviour)):
            with self.subTest(doc=doc):
                quoted = [q.strip("`") for q in re.findall(r"`hanoi: [^`]*`", prose(text))]
                self.check_claims(doc, text, quoted)
        with self.subTest(doc="the man page"):
            plain = re.sub(r"\\f[BIRP]|\\", "", without_bugs(self.page))
            self.check_claims("the man page", plain, page_diagnostics(self.page))

    def test_exit_status_lists_exactly_the_program_statuses(self):
        found = re.search(r"^\.SH EXIT STATUS\n(.*?)(?=^\.SH )", self.page, re.M | re.S)
        self.assertIsNotNone(found, "the man page has no section EXIT STATUS, which docs holds to the program's "
                             "statuses (a contract listed in HACKING.md)")
        listed = [int(status) for status in re.findall(r"^\.TP\n\.B ([0-9]+)\n", found[1], re.M)]
        exits = sorted({program_runs.run(checks.args.command, case.name).status
                        for case in program_runs.CASES if case.status < 128})
        self.assertEqual(listed, exits, "the man page's EXIT STATUS lists other statuses than the program's")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--readme", required=True)
    parser.add_argument("--behaviour", required=True)
    parser.add_argument("--page", required=True)
    parser.add_argument("command", nargs="+", help="[EMULATOR...] PROGRAM")
    checks.main(parser)
