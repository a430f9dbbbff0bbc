#!/usr/bin/env python3
"""Installs the build into a staging prefix of its own, checks that every
file the package expects is there, then runs the installed program (through
EMULATOR, where one is given) and compares what it writes with the fixture.
The default component is installed by name, so that cmake --install writes
its manifest beside the build's own (install_manifest.txt), not over it.

    python3 -B tests/install_test.py --cmake CMAKE --build-dir BUILD --config CONFIG --stage-parent DIR \
        --expected tests/expected_output.txt --program bin/hanoi --file bin/hanoi --file share/man/man1/hanoi.1 \
        -- [EMULATOR...]
"""

import argparse
import os
import shutil
import subprocess
import tempfile
import unittest

import checks


class Install(unittest.TestCase):
    def test_the_staged_install_has_every_file_and_runs(self):
        args = checks.args
        prefix = tempfile.mkdtemp(prefix="install-stage-", dir=args.stage_parent)
        self.addCleanup(shutil.rmtree, prefix)
        done = subprocess.run([args.cmake, "--install", args.build_dir, "--prefix", prefix, "--config", args.config,
                               "--component", "Unspecified"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              text=True, check=False)
        self.assertEqual(done.returncode, 0, f"cmake --install failed:\n{done.stdout}")
        for installed in args.file:
            with self.subTest(file=installed):
                self.assertTrue(os.path.isfile(os.path.join(prefix, installed)), f"not installed: {installed}")
        ran = subprocess.run(args.emulator + [os.path.join(prefix, args.program)], stdin=subprocess.DEVNULL,
                             capture_output=True, check=False)
        self.assertEqual((ran.returncode, ran.stderr.decode(errors="replace")), (0, ""),
                         "the installed hanoi: (exit status, standard error)")
        with open(args.expected, "rb") as file:
            self.assertEqual(ran.stdout.decode(errors="replace"), file.read().decode(),
                             "the installed hanoi wrote something else")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--config", required=True)
    parser.add_argument("--stage-parent", required=True)
    parser.add_argument("--expected", required=True)
    parser.add_argument("--program", required=True, help="the program's path under the prefix")
    parser.add_argument("--file", action="append", required=True, help="a file the install must give")
    parser.add_argument("emulator", nargs="*", help="what runs the target's programs, if anything")
    checks.main(parser)
