"""CI's graph of jobs, .ci/jobs as .ci/run expands it: each release's
clean-tree follows every other build of the release; a development suite
added to .ci/lib.sh, and nothing else, gets the package's jobs; and a run
of some jobs installs what their groups of packages name, not the rest."""

import re
import shutil
import subprocess
import unittest

from ci_support import TOP, ScratchTree, environment


def run_ci(*arguments, cwd=TOP):
    return subprocess.run(["bash", ".ci/run", *arguments], cwd=cwd, env=environment(), check=True,
                          capture_output=True, text=True).stdout.splitlines()


class Graph(unittest.TestCase):
    def setUp(self):
        if not shutil.which("cmake"):
            self.fail("cmake, which .ci/run reads the toolchain files with, is not installed (Debian: cmake)")

    def test_clean_tree_follows_every_other_build_of_its_release(self):
        jobs = [line.split("\t") for line in run_ci("--graph")]
        builds = {}
        for name, _, _, command in jobs:
            found = re.fullmatch(r"bash \.ci/build (\S+) (\S+)", command)
            if found and found.group(1) != "clean-tree":
                builds.setdefault(found.group(2), set()).add(name)
        self.assertTrue(builds)
        needs = {name: set(needed.split()) for name, needed, _, _ in jobs}
        for release, names in builds.items():
            with self.subTest(release):
                self.assertEqual(names - needs[f"{release}/clean-tree"], set(),
                                 f"{release}/clean-tree could run before these builds")

    def test_a_development_suite_is_one_word_in_lib_sh(self):
        with ScratchTree() as tree:
            before = set(run_ci("--list", cwd=tree.top))
            lib = tree.path(".ci", "lib.sh")
            with open(lib, encoding="utf-8") as file:
                text = file.read()
            edited = text.replace("development_suites=(unstable testing)",
                                  "development_suites=(unstable testing forky)")
            self.assertNotEqual(edited, text, ".ci/lib.sh gives development_suites no longer as this test reads them")
            tree.write(".ci/lib.sh", edited)
            added = set(run_ci("--list", cwd=tree.top)) - before
        expected = {f"forky/{kind}" for kind in ("root-buildd", "root-minbase", "root-lint", "sbuild-tests",
                                                 "autopkgtest", "piuparts", "lintian", "blhc")}
        self.assertEqual(added, expected)

    def test_a_run_installs_what_its_jobs_need(self):
        # JOB: packages a run of it must install, packages it must not.
        cases = {
            "cross-armel": ({"g++-arm-linux-gnueabi", "qemu-user", "make"}, {"sbuild", "clang", "g++-s390x-linux-gnu"}),
            "unstable/sbuild-tests": ({"sbuild", "mmdebstrap", "make"}, {"clang", "qemu-user"}),
            "upstream-tarball": ({"cmake", "libgtest-dev", "make"}, {"sbuild", "qemu-user"}),
        }
        for job, (wanted, unwanted) in cases.items():
            with self.subTest(job):
                packages = set(run_ci("--packages", job))
                self.assertEqual(wanted - packages, set())
                self.assertEqual(unwanted & packages, set())


if __name__ == "__main__":
    unittest.main()
