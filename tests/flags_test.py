#!/usr/bin/env python3
"""Holds a target's compile line to the hardening the build promises: every
promised flag that the caller's own flags (a distribution's CXXFLAGS and
CPPFLAGS, as CMAKE_CXX_FLAGS and those of the build type) leave to the build
must be on it, and none that they decide, at whatever level, may be: theirs
win, and the build must not add the flag after them. Configure tells the
two apart with hanoi_flag_given, the rule that decides what it adds. With
--like, the compile line of another compilation of the same source, every
flag of that one must be on this one too.

    python3 tests/flags_test.py --flags-file FILE --added "A;B" --caller-decides "C" --caller-flags "..." [--like FILE]
"""

import argparse
import re
import shlex
import unittest

import checks


def words(text):
    return [word for word in text.split(";") if word]


def compile_line(path):
    with open(path, encoding="utf-8") as file:
        return shlex.split(file.read())


class CompileLine(unittest.TestCase):
    longMessage = False

    def setUp(self):
        self.flags = compile_line(checks.args.flags_file)
        self.shown = (f"{checks.args.flags_file}'s flags: {' '.join(self.flags)}; "
                      f"the caller's: {checks.args.caller_flags}")

    def test_every_promised_flag_the_caller_leaves_to_the_build(self):
        missing = [flag for flag in words(checks.args.added) if flag not in self.flags]
        self.assertEqual(missing, [], f"not compiled with {' '.join(missing)}; {self.shown}")

    def test_no_flag_the_callers_flags_decide(self):
        doubled = [flag for flag in words(checks.args.caller_decides) if flag in self.flags]
        self.assertEqual(doubled, [], f"adds {' '.join(doubled)}, which the caller's flags decide; {self.shown}")

    def test_every_flag_of_the_other_compilation(self):
        # Folders' names change no code, and -fPIE comes with the static
        # link of the program alone; any other difference would make the
        # copy measure or test something else than what ships.
        like = [flag for flag in compile_line(checks.args.like)
                if not re.match(r"-f(file|debug|macro)-prefix-map=|-fPIE$", flag)]
        missing = [flag for flag in like if flag not in self.flags]
        self.assertEqual(missing, [], f"compiled without {' '.join(missing)}, unlike {checks.args.like}; {self.shown}")


def load_tests(loader, tests, pattern):
    names = ["test_every_promised_flag_the_caller_leaves_to_the_build", "test_no_flag_the_callers_flags_decide"]
    if checks.args.like:
        names.append("test_every_flag_of_the_other_compilation")
    return unittest.TestSuite(CompileLine(name) for name in names)


def parser():
    parse = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parse.add_argument("--flags-file", required=True, help="the target's compile options, as CMake joins them")
    parse.add_argument("--added", default="", help="a ';' list: the promised flags the build must add")
    parse.add_argument("--caller-decides", default="", help="a ';' list: the promised flags the caller's flags decide")
    parse.add_argument("--caller-flags", default="", help="the caller's flags, for the messages")
    parse.add_argument("--like", help="another compilation's compile options, which this one must all have")
    return parse


if __name__ == "__main__":
    checks.main(parser())
