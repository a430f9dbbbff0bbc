"""A scratch copy of the checkout for CI's self-tests: the files git has or
would have, as they are in the working tree, committed in a repository of
its own, where .ci/run and the jobs' scripts run on fake jobs without
touching the checkout, its logs or the machine."""

import os
import shutil
import subprocess
import tempfile

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
IDENTITY = {"GIT_AUTHOR_NAME": "CI self-test", "GIT_AUTHOR_EMAIL": "ci@example.org",
            "GIT_COMMITTER_NAME": "CI self-test", "GIT_COMMITTER_EMAIL": "ci@example.org",
            "GIT_AUTHOR_DATE": "2026-01-01T00:00:00Z", "GIT_COMMITTER_DATE": "2026-01-01T00:00:00Z"}


def environment(**extra):
    """This process's environment without what an outer run of CI set."""
    env = {k: v for k, v in os.environ.items() if not k.startswith(("CI_", "HANOI_CI_", "GIT_"))}
    env.update(IDENTITY)
    env.update(extra)
    return env


class ScratchTree:
    """A temporary copy of the checkout, committed, removed on exit."""

    def __enter__(self):
        self.work = tempfile.mkdtemp(prefix="hanoi-ci-selftest.")
        self.top = os.path.join(self.work, "hanoi")
        listed = subprocess.run(["git", "-c", "safe.directory=*", "ls-files", "-z", "--cached", "--others",
                                 "--exclude-standard"], cwd=TOP, check=True, capture_output=True).stdout
        for name in sorted(set(listed.decode().split("\0")) - {""}):
            source = os.path.join(TOP, name)
            if os.path.isfile(source):
                os.makedirs(os.path.dirname(os.path.join(self.top, name)), exist_ok=True)
                shutil.copy2(source, os.path.join(self.top, name))
        for command in (["init", "--quiet"], ["add", "--all"], ["commit", "--quiet", "-m", "scratch"]):
            self.git(*command)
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
