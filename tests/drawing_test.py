#!/usr/bin/env python3
"""Holds the drawing of the rods in doc/behaviour.md to the moves: the
moves of the expected output are played from the start, and every panel
must show the rods as they then stand, under the caption of the move that
led there.

    python3 -B tests/drawing_test.py doc/behaviour.md tests/expected_output.txt
"""

import argparse
import re
import unittest

import checks

RODS = "ABC"
MOVE = re.compile(r"Move disk (\d+) from rod ([ABC]) to rod ([ABC])")


def positions(expected):
    """The rods after each move, the start first: each rod's disks, bottom first."""
    moves = [MOVE.fullmatch(line).groups() for line in expected.splitlines()]
    rods = {rod: [] for rod in RODS}
    # Every disk that moves starts on rod A, the largest at the bottom.
    rods["A"] = sorted({int(disk) for disk, _, _ in moves}, reverse=True)
    states = [{rod: list(disks) for rod, disks in rods.items()}]
    for disk, source, target in moves:
        if not rods[source] or rods[source][-1] != int(disk):
            raise AssertionError(f"the expected output moves disk {disk} from rod {source}, where it is not on top")
        rods[target].append(rods[source].pop())
        states.append({rod: list(disks) for rod, disks in rods.items()})
    return moves, states


class Drawing(unittest.TestCase):
    def test_every_panel_shows_the_rods_after_its_move(self):
        doc, expected_file = checks.args.doc, checks.args.expected
        with open(expected_file, encoding="utf-8") as file:
            moves, states = positions(file.read())
        found = re.search(r"^```\n(.*?)```", checks.marked(doc, "drawing"), re.S | re.M)
        if not found:
            self.fail(f"{doc}'s part marked drawing has no block")
        height = len(states[0]["A"])
        bands = found.group(1).split("\n\n")
        failures = []
        panel = 0
        for band in bands:
            lines = band.rstrip("\n").split("\n")
            if len(lines) != height + 2:
                self.fail(f"{doc}: a band of the drawing has {len(lines)} lines, not a caption, {height} rows and "
                          "the labels")
            caption_line, rows, labels = lines[0], lines[1:-1], lines[-1]
            centres = [m.start() for m in re.finditer(r"[ABC]", labels)]
            if "".join(labels[c] for c in centres) != RODS * (len(centres) // 3) or len(centres) % 3:
                self.fail(f"{doc}: the labels \"{labels.strip()}\" are not A, B and C for each panel")
            captions = re.split(r"\s{2,}", caption_line.strip())
            if len(captions) != len(centres) // 3:
                self.fail(f"{doc}: the captions \"{caption_line.strip()}\" are not one for each panel")
            width = max(len(line) for line in lines)
            drawn = [[" "] * width for _ in rows]
            for index, caption in enumerate(captions):
                if panel + index >= len(states):
                    failures.append(f"panel {panel + index} is one more than the start and the {len(moves)} moves")
                    continue
                if panel + index == 0:
                    wanted = "start"
                else:
                    disk, source, target = moves[panel + index - 1]
                    wanted = f"{panel + index}: disk {disk} {source} to {target}"
                if caption != wanted:
                    failures.append(f"the caption \"{caption}\" is not \"{wanted}\"")
                state = states[panel + index]
                for rod, centre in zip(RODS, centres[3 * index : 3 * index + 3]):
                    for level in range(height):
                        row = drawn[height - 1 - level]
                        disks = state[rod]
                        if level < len(disks):
                            size = disks[level]
                            shape = "=" * size + str(size) + "=" * size
                            for offset, char in enumerate(shape):
                                if 0 <= centre - size + offset < width:
                                    row[centre - size + offset] = char
                        else:
                            row[centre] = "|"
            for number, (line, want) in enumerate(zip(rows, drawn), start=1):
                want = "".join(want).rstrip()
                if line.rstrip() != want:
                    failures.append(f"after \"{caption_line.strip()}\", row {number} is\n  {line.rstrip()}\n"
                                    f"not\n  {want}")
            panel += len(captions)
        if panel != len(states):
            failures.append(f"the drawing has {panel} panels, not the start and the {len(moves)} moves")
        if failures:
            self.fail(f"{doc}'s drawing of the rods does not show the moves of {expected_file}:\n"
                      + "\n".join(failures))


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("doc", help="doc/behaviour.md")
    parser.add_argument("expected", help="tests/expected_output.txt")
    checks.main(parser)
