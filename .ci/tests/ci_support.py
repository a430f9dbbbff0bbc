"""What CI's self-tests share: where the checkout is, how a command is run,
and a copy of the working tree to plant faults in or run .ci/run's fake
jobs in."""

import os
import shutil
import subprocess
import tempfile
import unittest

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# A self-test judges CI's code as a run's jobs would use it, not the run it
# may be part of; the copies' commits need an identity of their own.
ENV = {k: v for k, v in os.environ.items() if not k.startswith(("CI_", "HANOI_CI_", "GIT_"))}
ENV.update({"GIT_AUTHOR_NAME": "CI self-test", "GIT_AUTHOR_EMAIL": "ci@example.org",
            "GIT_COMMITTER_NAME": "CI self-test", "GIT_COMMITTER_EMAIL": "ci@example.org",
            "GIT_AUTHOR_DATE": "2026-01-01T00:00:00Z", "GIT_COMMITTER_DATE": "2026-01-01T00:00:00Z"})


def environment(**extra):
    return dict(ENV, **extra)


def run(*command, cwd=TOP, env=None, stdin=None):
    """COMMAND's status and output (standard output and error as one)."""
    done = subprocess.run(
        command, cwd=cwd, env=env or ENV, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True
    )
    return done.returncode, done.stdout


def copy_files(copy):
    """The files git tracks or would track, as they are in the working tree,
    into COPY, a git repository of its own with them added; a file deleted
    but not yet committed is left out."""
    listed = subprocess.run(["git", "-c", "safe.directory=*", "ls-files", "-z", "--cached", "--others",
                             "--exclude-standard"], cwd=TOP, check=True, capture_output=True).stdout
    for name in sorted(set(listed.decode().split("\0")) - {""}):
        source = os.path.join(TOP, name)
        if os.path.isfile(source):
            os.makedirs(os.path.dirname(os.path.join(copy, name)), exist_ok=True)
            shutil.copy2(source, os.path.join(copy, name))
    for command in (["git", "init", "--quiet"], ["git", "add", "--all"]):
        subprocess.run(command, cwd=copy, check=True, env=ENV)


def copy_tree(case):
    """copy_files in a folder removed when CASE (a TestCase or its class)
    ends."""
    folder = tempfile.TemporaryDirectory(prefix="hanoi-selftest.")
    case.addClassCleanup(folder.cleanup) if isinstance(case, type) else case.addCleanup(folder.cleanup)
    copy = os.path.join(folder.name, "tree")
    os.mkdir(copy)
    copy_files(copy)
    return copy


class Planted:
    """TEXT appended to FILE of a copy while in the with block."""

    def __init__(self, copy, path, text):
        self.path, self.text = os.path.join(copy, path), text

    def __enter__(self):
        with open(self.path, encoding="utf-8") as file:
            self.saved = file.read()
        with open(self.path, "a", encoding="utf-8") as file:
            file.write(self.text + "\n")
        return self.saved.count("\n") + 1

    def __exit__(self, *_):
        with open(self.path, "w", encoding="utf-8") as file:
            file.write(self.saved)


class Case(unittest.TestCase):
    maxDiff = None

    def assertFailsFor(self, what, status, output, pattern):
        """STATUS is a failure, and OUTPUT matches PATTERN, which names the
        fault planted."""
        self.assertNotEqual(status, 0, f"{what} passed a known-bad input:\n{output}")
        self.assertRegex(output, pattern, f"{what} failed (status {status}), but not for the fault planted")


class ScratchTree:
    """copy_files committed, in a folder removed on exit, where .ci/run and
    the jobs' scripts run on fake jobs without touching the checkout, its
    logs or the machine."""

    def __enter__(self):
        self.work = tempfile.mkdtemp(prefix="hanoi-selftest.")
        self.top = os.path.join(self.work, "hanoi")
        os.mkdir(self.top)
        copy_files(self.top)
        self.git("commit", "--quiet", "-m", "scratch")
        return self

    def __exit__(self, *_):
        shutil.rmtree(self.work)

    def path(self, *names):
        return os.path.join(self.top, *names)

    def git(self, *arguments):
        return self.git_in(self.top, *arguments)

    @staticmethod
    def git_in(folder, *arguments):
        return subprocess.run(["git", *arguments], cwd=folder, env=environment(), check=True,
                              capture_output=True, text=True).stdout.strip()

    def write(self, name, text, mode="w"):
        with open(self.path(name), mode, encoding="utf-8") as file:
            file.write(text)

    def run(self, *command, **extra):
        """COMMAND at the top of the copy, its output and status."""
        return subprocess.run(command, cwd=self.top, env=environment(**extra), capture_output=True, text=True,
                              check=False, stdin=subprocess.DEVNULL)

    def run_jobs(self, table, *jobs, **extra):
        """.ci/run of the copy on the fake jobs of TABLE, a text in the form
        of .ci/jobs."""
        self.write("fake-jobs", table)
        return self.run("bash", ".ci/run", *jobs, HANOI_CI_JOBS=self.path("fake-jobs"), **extra)
