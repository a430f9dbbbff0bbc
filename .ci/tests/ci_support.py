"""What CI's self-tests share: where the checkout is, how a command is run,
and a copy of the working tree to plant faults in."""

import os
import subprocess
import tempfile
import unittest

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# A self-test judges CI's code as a run's jobs would use it, not the run it
# may be part of.
ENV = {k: v for k, v in os.environ.items() if k not in ("CI_WORK", "CI_BUILDER", "CI_LOGS")}


def run(*command, cwd=TOP, env=None, stdin=None):
    """COMMAND's status and output (standard output and error as one)."""
    done = subprocess.run(
        command, cwd=cwd, env=env or ENV, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True
    )
    return done.returncode, done.stdout


def copy_tree(case):
    """A copy of the files git tracks or would track, as a git repository
    of its own, removed when CASE (a TestCase or its class) ends."""
    folder = tempfile.TemporaryDirectory(prefix="hanoi-selftest.")
    case.addClassCleanup(folder.cleanup) if isinstance(case, type) else case.addCleanup(folder.cleanup)
    copy = os.path.join(folder.name, "tree")
    os.mkdir(copy)
    # A file deleted but not yet committed is still listed: left out.
    subprocess.run(
        ["bash", "-c", 'set -o pipefail; git ls-files -z --cached --others --exclude-standard |'
         ' tar --null --ignore-failed-read -T - -c 2>/dev/null | tar -x -C "$1"', "bash", copy],
        cwd=TOP, check=True,
    )
    for command in (["git", "init", "--quiet"], ["git", "add", "--all"]):
        subprocess.run(command, cwd=copy, check=True, env=ENV)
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
