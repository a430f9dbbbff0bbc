#!/usr/bin/env python3
"""NEWS in the form the build reads: its top entry is the release, whose
version and date configure takes. Each entry is a header "hanoi X.Y.Z
(YYYY-MM-DD)", a blank line and its items ("  * ", continued indented),
entries apart by a blank line, newest first: each version below the one
above it, no date after the one above it.

    python3 -B tests/news_test.py NEWS
"""

import argparse
import datetime
import re
import unittest

import checks

HEADER = re.compile(r"hanoi (\d+)\.(\d+)\.(\d+) \((\d{4}-\d{2}-\d{2})\)")


def problems(text):
    """What keeps TEXT from being NEWS, each with its line; [] when none."""
    found = []
    entries = []  # (line, version, date)
    lines = text.split("\n")
    if text.endswith("\n"):
        lines.pop()
    for number, line in enumerate(lines, 1):
        before = lines[number - 2] if number > 1 else None
        if not line:
            if before == "":
                found.append(f"line {number}: two blank lines")
            continue
        if line.startswith("  * "):
            if before is None or (before == "" and (number < 3 or not HEADER.fullmatch(lines[number - 3]))):
                found.append(f"line {number}: an item outside an entry, or apart from its header")
            continue
        if line.startswith("    "):
            if not before or not before.startswith("  "):
                found.append(f"line {number}: a continued line with no item above it")
            continue
        header = HEADER.fullmatch(line)
        if not header:
            found.append(f'line {number}: "{line}" is neither "hanoi X.Y.Z (YYYY-MM-DD)", "  * ITEM" nor its '
                         "continuation, indented four spaces")
            continue
        if before not in (None, ""):
            found.append(f"line {number}: no blank line before the header")
        if number == len(lines) or lines[number] != "" or number + 1 >= len(lines) \
                or not lines[number + 1].startswith("  * "):
            found.append(f"line {number}: the header is not followed by a blank line and an item")
        try:
            date = datetime.date.fromisoformat(header.group(4))
        except ValueError:
            found.append(f"line {number}: {header.group(4)} is no date")
            date = None
        entries.append((number, tuple(int(part) for part in header.group(1, 2, 3)), date))
    if not entries or entries[0][0] != 1:
        found.append('line 1: NEWS must begin with its top entry\'s header, "hanoi X.Y.Z (YYYY-MM-DD)"')
    for (_, newer, newer_date), (number, older, older_date) in zip(entries, entries[1:]):
        if older >= newer:
            found.append(f"line {number}: {'.'.join(map(str, older))} is not below the version above it, "
                         f"{'.'.join(map(str, newer))}: the newest entry goes first")
        if newer_date and older_date and older_date > newer_date:
            found.append(f"line {number}: {older_date} is after the date above it, {newer_date}")
    return found


GOOD = "hanoi 1.1.0 (2026-12-19)\n\n  * Two.\n  * Three, which\n    goes on.\n\nhanoi 1.0.0 (2026-12-19)\n\n  * One.\n"


class News(unittest.TestCase):
    def test_the_news_is_in_the_form_the_build_reads(self):
        with open(checks.args.news, encoding="utf-8") as news:
            found = problems(news.read())
        if found:
            self.fail(f"{checks.args.news} is not in the form the build reads:\n  " + "\n  ".join(found))

    def test_each_fault_of_form_or_order_is_named(self):
        cases = {
            "": "NEWS must begin",
            GOOD.replace("1.1.0", "1.0.0", 1): "1.0.0 is not below the version above it, 1.0.0",
            GOOD.replace("1.1.0", "0.9.9", 1): "1.0.0 is not below the version above it, 0.9.9",
            GOOD.replace("1.1.0", "1.0.10", 1): None,
            GOOD.replace("2026-12-19", "2026-12-18", 1): "2026-12-19 is after the date above it, 2026-12-18",
            GOOD.replace("2026-12-19", "2026-02-30", 1): "2026-02-30 is no date",
            GOOD.replace("hanoi 1.1.0", "hanoi 1.1", 1): "is neither",
            GOOD.replace("(2026-12-19)", "2026-12-19", 1): "is neither",
            "\n" + GOOD: "NEWS must begin",
            GOOD.replace("\n\n  * Two.", "\n  * Two.", 1): "not followed by a blank line and an item",
            GOOD.replace("\n\nhanoi 1.0.0", "\nhanoi 1.0.0", 1): "no blank line before the header",
            GOOD.replace("\n\nhanoi 1.0.0", "\n\n\nhanoi 1.0.0", 1): "two blank lines",
            GOOD.replace("  * Three", "\n  * Three", 1): "an item outside an entry",
            GOOD.replace("  * Two.", " * Two.", 1): "is neither",
        }
        for text, named in cases.items():
            with self.subTest(text=text):
                found = problems(text)
                if named is None:
                    self.assertEqual(found, [])
                else:
                    self.assertTrue(any(named in problem for problem in found), found)
        self.assertEqual(problems(GOOD), [])


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("news", help="the NEWS file")
    checks.main(parser)
