""".ci/build: its builds are its build_NAME functions, and a name that is
not one of them fails at once, before any tool runs, so that a misspelt
build can never pass by doing nothing."""

import os
import re
import shutil
import tempfile

import ci_support
from ci_support import run

# What a build may run: each stand-in notes its call and fails.
TOOLS = ("cmake", "ctest", "clang-format", "shellcheck", "git")


class Build(ci_support.Case):
    def setUp(self):
        work = tempfile.TemporaryDirectory(prefix="hanoi-selftest.")
        self.addCleanup(work.cleanup)
        self.work = work.name
        os.makedirs(os.path.join(self.work, "tree/.ci"))
        os.makedirs(os.path.join(self.work, "bin"))
        for name in ("build", "lib.sh"):
            shutil.copy(os.path.join(ci_support.TOP, ".ci", name), os.path.join(self.work, "tree/.ci"))
        self.ran = os.path.join(self.work, "ran")
        for tool in TOOLS:
            path = os.path.join(self.work, "bin", tool)
            with open(path, "w", encoding="utf-8") as file:
                file.write(f'#!/bin/sh\necho "{tool} $*" >>"{self.ran}"\nexit 1\n')
            os.chmod(path, 0o755)
        self.env = dict(ci_support.ENV, PATH=os.path.join(self.work, "bin") + ":" + os.environ["PATH"])

    def build(self, *arguments):
        return run("bash", os.path.join(self.work, "tree/.ci/build"), *arguments, env=self.env)

    def tools_run(self):
        if not os.path.exists(self.ran):
            return ""
        with open(self.ran, encoding="utf-8") as file:
            return file.read()

    def test_the_jobs_run_the_builds_that_there_are(self):
        # .ci/jobs runs each build by name: a function no job runs would
        # prove nothing, and a name with no function fails every run.
        with open(os.path.join(ci_support.TOP, ".ci/build"), encoding="utf-8") as file:
            defined = re.findall(r"^build_(\S+)\(\) \{", file.read(), re.M)
        with open(os.path.join(ci_support.TOP, ".ci/jobs"), encoding="utf-8") as file:
            run = re.findall(r"\sbash \.ci/build (\S+) ", file.read())
        self.assertEqual(sorted(set(run)), sorted(defined))

    def test_a_misspelt_build_fails_at_once(self):
        script = os.path.join(self.work, "tree/.ci/build")
        with open(script, encoding="utf-8") as file:
            text = file.read()
        self.assertIn("\nbuild_sanitize-by-hand() {", text)
        with open(script, "w", encoding="utf-8") as file:
            file.write(text.replace("\nbuild_sanitize-by-hand() {", "\nbuild_sanitise-by-hand() {"))
        for arguments in (["sanitize-by-hand"], ["no-such-build"], [], ["dev", "bookworm", "extra"]):
            with self.subTest(arguments):
                status, output = self.build(*arguments)
                self.assertFailsFor(".ci/build", status, output, r"usage: \.ci/build NAME \[SUITE\], NAME one of: .*\bformat\b")
                self.assertEqual(self.tools_run(), "", "a tool ran for a build that does not exist")
