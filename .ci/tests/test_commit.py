"""Every job of a run checks one commit, the working tree's: with a change
that is not committed, to a file git has and in a file it would add, the
source package's orig tarball, the release tarball that upstream-tarball
builds, the clone that the tools root and the README's path take and the
tree that cross-package builds all hold the change, whether the run is of
every job or of one."""

import glob
import os
import shutil
import tarfile
import tempfile
import unittest

from ci_support import ScratchTree

CHANGE = "A change that is not committed.\n"
JOBS = """first  source
source  -  -  bash .ci/packages source && cp "$CI_WORK"/source/*.orig.tar.gz "$SEEN/orig.tar.gz"
upstream-tarball  -  -  PATH="$STUBS:$PATH" bash .ci/upstream-tarball
clone  -  -  . .ci/lib.sh && clone_commit "$SEEN/clone"
files  -  -  . .ci/lib.sh && mkdir "$SEEN/files" && commit_files "$(run_commit)" "$SEEN/files"
commit  -  -  echo "$CI_COMMIT" >"$SEEN/commit"
"""
# What upstream-tarball runs, here only to keep the tree it is given.
STUBS = {"cmake": '#!/bin/sh\n[ "$1" != -S ] || tar -cf "$SEEN/upstream.tar" .\n',
         "ctest": "#!/bin/sh\necho '100% tests passed, 0 tests failed out of 1'\n"}


class OneCommit(unittest.TestCase):
    def setUp(self):
        for tool in ("dpkg-source", "git", "make"):
            if not shutil.which(tool):
                self.fail(f"{tool} is not installed (Debian: dpkg-dev, git, make)")

    def test_every_job_takes_the_working_tree(self):
        with ScratchTree() as tree:
            stubs = os.path.join(tree.work, "stubs")
            os.mkdir(stubs)
            for name, text in STUBS.items():
                with open(os.path.join(stubs, name), "w", encoding="utf-8") as file:
                    file.write(text)
                os.chmod(os.path.join(stubs, name), 0o755)
            tree.write("NEWS", CHANGE, mode="a")
            tree.write("uncommitted.txt", CHANGE)
            for jobs in ((), ("source",)):
                with self.subTest(" ".join(jobs) or "every job"):
                    seen = tempfile.mkdtemp(dir=tree.work)
                    run = tree.run_jobs(JOBS, *jobs, SEEN=seen, STUBS=stubs)
                    self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                    self.check(seen, jobs)

    def check(self, seen, jobs):
        trees = {}
        with tarfile.open(os.path.join(seen, "orig.tar.gz")) as orig:
            trees["the orig tarball"] = {os.path.relpath(member.name, orig.getnames()[0].split("/")[0]):
                                         orig.extractfile(member).read().decode()
                                         for member in orig.getmembers() if member.isfile()}
        if jobs:
            self.assertEqual(sorted(os.listdir(seen)), ["orig.tar.gz"], "a run of one job ran others")
            self.hold_the_change(trees)
            return
        with tarfile.open(os.path.join(seen, "upstream.tar")) as upstream:
            trees["the release tarball"] = {os.path.normpath(member.name): upstream.extractfile(member).read().decode()
                                            for member in upstream.getmembers() if member.isfile()}
        for name in ("clone", "files"):
            trees[name] = {}
            for path in glob.glob(os.path.join(seen, name, "**"), recursive=True):
                if os.path.isfile(path) and "/.git/" not in path:
                    with open(path, encoding="utf-8", errors="replace") as file:
                        trees[name][os.path.relpath(path, os.path.join(seen, name))] = file.read()
        self.hold_the_change(trees)
        with open(os.path.join(seen, "commit"), encoding="utf-8") as file:
            commit = file.read().strip()
        clone_head = ScratchTree.git_in(os.path.join(seen, "clone"), "rev-parse", "HEAD")
        self.assertEqual(clone_head, commit, "the clone is not at the run's commit")

    def hold_the_change(self, trees):
        for name, files in trees.items():
            with self.subTest(name):
                self.assertTrue(files.get("NEWS", "").endswith(CHANGE), f"{name} has NEWS as committed")
                self.assertEqual(files.get("uncommitted.txt"), CHANGE, f"{name} lacks a file that git would add")


if __name__ == "__main__":
    unittest.main()
