#!/usr/bin/env python3
"""Runs an autopkgtest of debian/tests, from the source tree as autopkgtest
does, on a table of cases that it must pass or fail: a copy of the script
runs, in place of /usr/bin/hanoi, the program or what the case puts there.

installed-program must pass the program and fail every wrapper of it
(through EMULATOR where one is given) that breaks one of its promises.

upstream-suite must pass only a suite whose tests run the program, and fail
a failing suite and a testbed without what the suite requires. The suite
itself would take longer to build and run than every other test, so the
script's cmake configures it for real but builds nothing, and its ctest
lists the suite's tests and their commands, then answers with the case's
verdict.

    python3 -B tests/autopkgtest_test.py --script debian/tests/NAME --source-dir . --work-dir DIR
        --program PROGRAM [--cmake CMAKE --ctest CTEST --gtest ON|OFF] -- [EMULATOR...]
"""

import argparse
import os
import shlex
import shutil
import subprocess
import unittest

import checks

# installed-program's cases: the case, what the wrapper does, and whether
# the script must pass it. Each wrapper breaks one check of the script and
# no other, so that a check taken out leaves its wrapper passing: the clean
# run's lapses come only after a clean run, and a failed run keeps the
# program's status. RUN is the program, quoted for sh.
WRAPPERS = (
    ("program", 'exec RUN "$@"', True),
    ("fails after a clean run", 'RUN "$@" && exit 2', False),
    ("writes on standard error", "RUN \"$@\" && echo 'hanoi: done' >&2", False),
    ("writes a line more", 'RUN "$@" && echo', False),
    ("exits 0 on a write error", 'RUN "$@"\nexit 0', False),
    ("exits 2 on a write error", 'RUN "$@" && exit\nexit 2', False),
    ("says nothing of a write error", 'exec RUN "$@" 2>/dev/null', False),
    ("gives a wrong reason for a write error",
     "RUN \"$@\" 2>/dev/null && exit\necho 'hanoi: write error: Input/output error' >&2\nexit 1", False),
)

# upstream-suite's cases: the case, a setting of the testbed (cmake
# arguments), what the suite's ctest answers ("run": ctest runs what there
# is), and whether the script must pass. The cases share one testbed, which
# only the first configures afresh, so each case first undoes every case's
# setting; the suite with no tests comes first, before any case has left
# tests listed in it.
SUITES = (
    ("suite with no tests", "-DBUILD_TESTING=OFF", "run", False),
    ("installed program", "", "0", True),
    ("failing suite", "", "8", False),
    ("testbed without GoogleTest", "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON", "0", False),
    ("testbed without python3", "-DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON", "0", False),
)


def write(path, text, executable=False):
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)
    if executable:
        os.chmod(path, 0o700)


def tail(log, size=1500):
    """The end of a log, where the script stopped."""
    return log[-size:].strip()


class Autopkgtest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        args = checks.args
        cls.name = os.path.basename(args.script)
        with open(args.script, encoding="utf-8") as file:
            cls.script = file.read()
        cls.work = args.work_dir
        shutil.rmtree(cls.work, ignore_errors=True)
        os.makedirs(cls.work)

    def run_script(self, copy, program_word, tmp, path=None):
        """The script's status and log, run as a copy at COPY with PROGRAM_WORD for /usr/bin/hanoi."""
        write(copy, self.script.replace("/usr/bin/hanoi", program_word))
        os.makedirs(tmp, exist_ok=True)
        env = dict(os.environ, AUTOPKGTEST_TMP=tmp)
        if path:
            env["PATH"] = path + os.pathsep + env.get("PATH", "")
        done = subprocess.run([self.sh, copy], cwd=checks.args.source_dir, env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, check=False)
        return done.returncode, done.stdout

    def test_the_script_judges_each_case(self):
        self.sh = shutil.which("sh")
        if not self.sh:
            self.skipTest(f"no sh to run {self.name} with")
        self.assertIn("/usr/bin/hanoi", self.script,
                      f"{self.name} no longer runs /usr/bin/hanoi: tell this test how it finds the program")
        if self.name == "installed-program":
            self.judge_wrappers()
        elif self.name == "upstream-suite":
            self.judge_suites()
        else:
            self.fail(f"no cases for {self.name}")
        shutil.rmtree(self.work)

    def judge_wrappers(self):
        run = shlex.join(checks.args.emulator + [checks.args.program])
        for index, (case, body, passes) in enumerate(WRAPPERS, start=1):
            with self.subTest(case=case):
                folder = os.path.join(self.work, str(index))
                os.makedirs(folder)
                wrapper = os.path.join(folder, "hanoi")
                write(wrapper, "#!/bin/sh\n" + body.replace("RUN", run) + "\n", executable=True)
                status, log = self.run_script(os.path.join(folder, self.name), shlex.quote(wrapper),
                                              os.path.join(folder, "tmp"))
                if passes:
                    self.assertEqual(status, 0, f"{self.name} fails the {case}: {log.strip()}")
                else:
                    self.assertNotEqual(status, 0, f"{self.name} passes a program that {case}: {log.strip()}")

    def judge_suites(self):
        # What the script and the suite need of the testbed (debian/tests/control).
        for tool in ("ninja", "python3"):
            if not shutil.which(tool):
                self.skipTest(f"no {tool} for the suite that {self.name} configures")
        if checks.args.gtest != "ON":
            self.skipTest(f"no GoogleTest for the suite that {self.name} configures")
        program = checks.args.program
        undo = " ".join("-U" + setting[2:].split("=")[0] for _, setting, _, _ in SUITES if setting)
        cmake, ctest = shlex.quote(checks.args.cmake), shlex.quote(checks.args.ctest)
        copy, tmp = os.path.join(self.work, self.name), os.path.join(self.work, "tmp")
        # Each in turn: a case leaves the testbed as the next one starts from.
        for index, (case, setting, answer, passes) in enumerate(SUITES, start=1):
            tools = os.path.join(self.work, str(index))
            os.makedirs(tools)
            listing = os.path.join(tools, "tests.txt")
            write(os.path.join(tools, "cmake"),
                  f'#!/bin/sh\n[ "$1" != --build ] || exit 0\nexec {cmake} "$@" {undo} {setting}\n', executable=True)
            if answer == "run":
                # ctest itself, on a suite that has nothing to run.
                ctest_body = f'exec {ctest} "$@"'
            else:
                ctest_body = f'{ctest} "$@" -N -V >{shlex.quote(listing)} || exit\nexit {answer}'
            write(os.path.join(tools, "ctest"), f"#!/bin/sh\n{ctest_body}\n", executable=True)
            status, log = self.run_script(copy, shlex.quote(program), tmp, path=tools)
            with self.subTest(case=case):
                if not passes:
                    self.assertNotEqual(status, 0, f"{self.name} passes a {case}")
                    continue
                self.assertEqual(status, 0, f"{self.name} fails the {case}: {tail(log)}")
                self.assertTrue(os.path.exists(listing), f"{self.name} runs no ctest")
                # ctest -V shows each argument of a test's command quoted.
                with open(listing, encoding="utf-8") as file:
                    commands = [line for line in file if "Test command:" in line]
                given = [line for line in commands if f'"{program}"' in line]
                self.assertTrue(given, f"no test of the suite of {self.name} is given /usr/bin/hanoi (here "
                                f"{program}); its commands:\n" + "".join(commands[:10]))


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--script", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--work-dir", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--ctest", default="ctest")
    parser.add_argument("--gtest", default="OFF", help="ON where GoogleTest was found")
    parser.add_argument("emulator", nargs="*", help="what runs the target's programs, if anything")
    checks.main(parser)
