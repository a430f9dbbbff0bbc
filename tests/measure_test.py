#!/usr/bin/env python3
"""bench/measure.py, the command that writes doc/performance.md's figures:
in its short mode it runs every part and writes each measured part in the
form the document has (the same facts beside each table, the same header,
the same rows), and its picture comes out the same byte for byte from the
same figures, with no date in it. The figures themselves are this
machine's, and not judged.

    python3 tests/measure_test.py BUILD
"""

import argparse
import contextlib
import importlib.util
import io
import pathlib
import shutil
import sys
import tempfile
import unittest
import unittest.mock

import checks

SOURCE = pathlib.Path(__file__).resolve().parent.parent
MEASURE = SOURCE / "bench" / "measure.py"
DOC = SOURCE / "doc" / "performance.md"
SPEC = importlib.util.spec_from_file_location("measure", MEASURE)
measure = importlib.util.module_from_spec(SPEC)
SPEC.loader.exec_module(measure)


class Command(unittest.TestCase):
    def test_the_short_mode_writes_every_part_in_the_documents_form(self):
        if not shutil.which("valgrind"):
            self.skipTest("valgrind is not installed (Debian: valgrind), which counts the instructions")
        build = checks.args.build
        # HACKING.md's line, run as written in its short mode.
        line = checks.commands(SOURCE / "HACKING.md", "re-measure", "bench/measure.py")
        with checks.source_like(SOURCE, build) as folder:
            doc = pathlib.Path(folder, "performance.md")
            shutil.copyfile(DOC, doc)
            # The build stands in for the package's: only the form is judged.
            result = checks.run_as_written(line, folder, "--short", "--release", build, "--package", build,
                                           "--doc", str(doc), "--picture", str(pathlib.Path(folder, "performance.svg")))
            self.assertEqual(result.returncode, 0, f"{line}\n{result.stderr}")
            written = measure.parts(doc)
        committed = measure.parts(DOC)
        self.assertEqual(sorted(written), sorted(committed))
        for name, body in committed.items():
            with self.subTest(part=name):
                self.assertEqual(measure.form(written[name]), measure.form(body),
                                 f"{DOC}'s part {name} is not as bench/measure.py writes it: run it again")
                self.assertTrue(measure.form(body), f"{DOC}'s part {name} is empty")


class Picture(unittest.TestCase):
    RESULTS = {
        "startup": {key: {"ms": 1.0, "ratio": (1.0 + i / 10, 0.95 + i / 10, 1.05 + i / 10), "faults": 30.0}
                    for i, (key, *_) in enumerate(measure.PROGRAMS)},
        "per_move": {row: [400.0 + i * 10 for i, _ in enumerate(measure.report.COUNTS)]
                     for row in measure.report.ROWS},
    }

    def test_the_same_figures_draw_the_same_file_with_no_date(self):
        if importlib.util.find_spec("matplotlib") is None:
            self.skipTest(f"{sys.executable} has no matplotlib (Debian: python3-matplotlib), which draws the picture")
        with tempfile.TemporaryDirectory() as folder:
            drawn = []
            for name in ("first.svg", "second.svg"):
                path = pathlib.Path(folder, name)
                self.assertTrue(measure.draw(self.RESULTS, path))
                drawn.append(path.read_bytes())
        self.assertEqual(drawn[0], drawn[1])
        self.assertNotIn(b"<dc:date>", drawn[0])

    def test_without_matplotlib_the_command_says_what_to_install(self):
        with tempfile.TemporaryDirectory() as folder, unittest.mock.patch.dict(sys.modules, {"matplotlib": None}):
            path = pathlib.Path(folder, "picture.svg")
            with contextlib.redirect_stderr(io.StringIO()) as said:
                self.assertFalse(measure.draw(self.RESULTS, path))
            self.assertIn("python3-matplotlib", said.getvalue())
            self.assertFalse(path.exists())


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", help="a release build, standing in for the package's too")
    checks.main(parser)
