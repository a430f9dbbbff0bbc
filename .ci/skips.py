"""The skips of a CI job held to .ci/expected-skips: each test that CTest's
output says was skipped must be one the file expects of the job, and each
test it expects of the job must have been skipped.

    python3 -B .ci/skips.py [--expected FILE] JOB LOG
    python3 -B .ci/skips.py [--expected FILE] --jobs FILE

The second form holds every line of the file to the jobs FILE lists, one a
line, as `bash .ci/run --list` prints them: a line that matches no job is
stale.

A line of the file is "JOB TESTS REASON". JOB is a bash extended glob of
job names (*, ?, [...], @(a|b) and !(a|b)), so that a new release or
architecture needs a line only if it skips something new. TESTS are exact
test names, several sharing a line by braces, as bash expands them:
Suite.Test/{First,Second}; a glob there is refused, for it would accept a
skip that nobody meant.
"""

import argparse
import itertools
import os
import re
import sys

EXPECTED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "expected-skips")
# CTest's line for a skipped test: "  12/140 Test  #12: NAME ....***Skipped".
SKIPPED = re.compile(r"^ *[0-9]*/[0-9]* Test *#[0-9]*: (\S+) .*\*\*\*Skipped", re.M)
GLOB_IN_TEST = re.compile(r"[][*?()|]")


class Refused(Exception):
    """A line of the file that cannot be read as it is meant."""


def _glob(pattern):
    """PATTERN as nodes: ("text", c), ("star",), ("one",), ("class", re),
    ("group", "@" or "!", [alternatives as nodes])."""

    def parse(at, inside):
        nodes, alternatives = [], []
        while at < len(pattern):
            c = pattern[at]
            if inside and c in "|)":
                alternatives.append(nodes)
                nodes = []
                at += 1
                if c == ")":
                    return alternatives, at
                continue
            if c in "@!*?+" and pattern[at + 1 : at + 2] == "(":
                if c not in "@!":
                    raise Refused(f"{pattern}: only @(...) and !(...) groups are read")
                group, at = parse(at + 2, True)
                nodes.append(("group", c, group))
                continue
            if c == "*":
                nodes.append(("star",))
            elif c == "?":
                nodes.append(("one",))
            elif c == "[":
                end = pattern.find("]", at + 2)
                if end < 0:
                    raise Refused(f"{pattern}: a [ with no ]")
                body = pattern[at + 1 : end]
                if body.startswith("!"):
                    body = "^" + body[1:]
                nodes.append(("class", re.compile("[" + body + "]")))
                at = end
            else:
                nodes.append(("text", c))
            at += 1
        if inside:
            raise Refused(f"{pattern}: a group with no )")
        return nodes, at

    return parse(0, False)[0]


def _matches(nodes, text):
    """Whether the whole of TEXT matches NODES, as bash's [[ == ]] does."""
    seen = {}

    def rest(i, j):
        if (i, j) in seen:
            return seen[i, j]
        if i == len(nodes):
            result = j == len(text)
        else:
            node = nodes[i]
            kind = node[0]
            if kind == "text":
                result = j < len(text) and text[j] == node[1] and rest(i + 1, j + 1)
            elif kind == "one":
                result = j < len(text) and rest(i + 1, j + 1)
            elif kind == "class":
                result = j < len(text) and bool(node[1].match(text[j])) and rest(i + 1, j + 1)
            elif kind == "star":
                result = any(rest(i + 1, k) for k in range(j, len(text) + 1))
            else:
                _, op, alternatives = node
                result = False
                for k in range(j, len(text) + 1):
                    inner = any(_matches(alternative, text[j:k]) for alternative in alternatives)
                    if inner == (op == "@") and rest(i + 1, k):
                        result = True
                        break
        seen[i, j] = result
        return result

    return rest(0, 0)


def _tests(word):
    """The exact names that WORD gives, its braces expanded."""
    if GLOB_IN_TEST.search(word):
        raise Refused(f"test {word}: a glob, where only exact names, or several in braces, are taken")
    parts = re.split(r"\{([^{}]*)\}", word)
    if "{" in "".join(parts) or "}" in "".join(parts):
        raise Refused(f"test {word}: braces that do not pair, or nest")
    choices = [[part] if n % 2 == 0 else part.split(",") for n, part in enumerate(parts)]
    names = ["".join(choice) for choice in itertools.product(*choices)]
    if any(not name or "," in name for name in names):
        raise Refused(f"test {word}: an empty name")
    return names


class Line:
    """One expectation: the jobs it is for, the tests and why."""

    def __init__(self, number, job, tests, reason):
        self.number, self.job, self.reason = number, job, reason
        self.pattern = _glob(job)
        self.tests = _tests(tests)

    def is_for(self, job):
        return _matches(self.pattern, job)


def read(path):
    """The lines of the expected skips at PATH."""
    lines = []
    with open(path, encoding="utf-8") as file:
        for number, text in enumerate(file, 1):
            text = text.strip()
            if not text or text.startswith("#"):
                continue
            fields = text.split(None, 2)
            if len(fields) < 3:
                raise Refused(f"{path}:{number}: not JOB TESTS REASON: {text}")
            try:
                lines.append(Line(number, *fields))
            except Refused as error:
                raise Refused(f"{path}:{number}: {error}") from None
    return lines


def check(job, log, lines):
    """The failures of JOB, whose CTest output is LOG, against LINES."""
    skipped = set(SKIPPED.findall(log))
    expected = {test for line in lines if line.is_for(job) for test in line.tests}
    unexpected, missing = sorted(skipped - expected), sorted(expected - skipped)
    if unexpected or missing:
        return (
            f"{job}: skipped and not expected by .ci/expected-skips: {' '.join(unexpected) or 'none'}; "
            f"expected and not skipped: {' '.join(missing) or 'none'}"
        )
    print(f"{job}: {len(skipped)} tests skipped, as .ci/expected-skips expects")
    return None


def stale(lines, jobs):
    """The failures of LINES whose JOB matches none of JOBS."""
    return [f"line {line.number}: {line.job} matches no job" for line in lines if not any(map(line.is_for, jobs))]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--expected", default=EXPECTED, help="the expected skips (.ci/expected-skips)")
    parser.add_argument("--jobs", help="a file of job names, one a line: fail on a line that matches none")
    parser.add_argument("job", nargs="?")
    parser.add_argument("log", nargs="?")
    args = parser.parse_args()
    try:
        lines = read(args.expected)
    except Refused as error:
        sys.exit(str(error))
    if args.jobs:
        with open(args.jobs, encoding="utf-8") as file:
            jobs = file.read().split()
        if not jobs:
            sys.exit(f"{args.jobs} lists no jobs")
        failures = stale(lines, jobs)
        if failures:
            sys.exit(f"{args.expected}: stale lines:\n  " + "\n  ".join(failures))
        print(f"each of the {len(lines)} lines of {args.expected} matches a job")
        return
    if not args.job or not args.log:
        parser.error("JOB and LOG, or --jobs FILE")
    with open(args.log, encoding="utf-8", errors="replace") as file:
        failure = check(args.job, file.read(), lines)
    if failure:
        sys.exit(failure)


if __name__ == "__main__":
    main()
