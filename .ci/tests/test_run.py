"""The verdict of .ci/run, on fake jobs: a job that fails fails the run,
which then never says "All gates passed"; a job whose needs did not pass
does not run and is reported "not run", while the jobs that do not need it
run; the first jobs end before any other starts; and a run of some jobs
runs those and what they need, nothing else."""

import os
import re
import tempfile
import unittest

from ci_support import ScratchTree


def results(output):
    """Each job's result in the run's closing table."""
    table = output.split("==> Jobs\n", 1)[1]
    return dict(re.findall(r"^(\S+) +(passed|FAILED|not run) ", table, re.M))


class Verdict(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tree = ScratchTree().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.tree.__exit__(None, None, None)

    def setUp(self):
        self.marks = tempfile.mkdtemp(dir=self.tree.work)

    def run_jobs(self, table, *jobs):
        return self.tree.run_jobs(table, *jobs, MARKS=self.marks)

    def ran(self):
        return sorted(os.listdir(self.marks))

    def test_a_failing_job_fails_the_run(self):
        cases = {
            "a job": "first  -\nok  -  -  true\nbad  -  -  exit 3\n",
            "a first job": "first  bad\nok  -  -  true\nbad  -  -  exit 3\n",
            "the job after all others": "ok  -  -  true\nbad  *  -  exit 3\n",
        }
        for case, table in cases.items():
            with self.subTest(case):
                run = self.run_jobs(table.replace("first  -\n", ""))
                self.assertNotEqual(run.returncode, 0, run.stdout)
                self.assertNotIn("All gates passed", run.stdout)
                self.assertEqual(results(run.stdout), {"ok": "passed", "bad": "FAILED"}, run.stdout)
                self.assertIn("1 of 2 jobs failed or did not run: bad", run.stderr)

    def test_every_job_passing_passes_the_run(self):
        run = self.run_jobs("first  a\na  -  -  true\nb  a  -  true\nc  *  -  true\n")
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertEqual(results(run.stdout), {"a": "passed", "b": "passed", "c": "passed"})
        self.assertTrue(run.stdout.endswith("\nAll gates passed\n"), run.stdout)

    def test_a_job_whose_needs_did_not_pass_does_not_run(self):
        def job(name, needs):
            return f'{name}  {needs}  -  touch "$MARKS/{name}"\n'

        cases = {
            "its need failed": ("bad  -  -  exit 3\n" + job("after", "bad"), "bad"),
            "the need of its need failed": ("bad  -  -  exit 3\n" + job("mid", "bad") + job("after", "mid"), "mid"),
            "a first job that it needs failed": ("first  bad\nbad  -  -  exit 3\n" + job("after", "bad"), "bad"),
            "a first job that a first job needs failed": ("first  bad after\nbad  -  -  exit 3\n"
                                                          + job("after", "bad"), "bad"),
        }
        for case, (table, need) in cases.items():
            with self.subTest(case):
                for name in self.ran():
                    os.remove(os.path.join(self.marks, name))
                run = self.run_jobs(table + job("other", "-"))
                self.assertNotEqual(run.returncode, 0)
                self.assertNotIn("All gates passed", run.stdout)
                self.assertEqual(self.ran(), ["other"], "only the job that needs none of them runs")
                found = results(run.stdout)
                self.assertEqual(found["after"], "not run", run.stdout)
                self.assertEqual(found["other"], "passed", run.stdout)
                self.assertRegex(run.stdout, rf"(?m)^after +not run +- +needs {need}$")

    def test_the_first_jobs_end_before_any_other_starts(self):
        table = ("first  slow\n"
                 'slow  -  -  sleep 1 && touch "$MARKS/slow"\n'
                 'quick  -  -  test -e "$MARKS/slow"\n')
        run = self.run_jobs(table)
        self.assertEqual(results(run.stdout), {"slow": "passed", "quick": "passed"}, run.stdout)

    def test_a_run_of_a_job_runs_it_and_what_it_needs(self):
        table = "".join(f'{name}  {needs}  -  touch "$MARKS/{name}"\n'
                        for name, needs in (("a", "-"), ("b", "a"), ("c", "b"), ("d", "-"), ("e", "*")))
        run = self.run_jobs(table, "c")
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertEqual(self.ran(), ["a", "b", "c"])
        self.assertEqual(results(run.stdout), {"a": "passed", "b": "passed", "c": "passed"})

    def test_clean_tree_refuses_to_pass_before_the_builds_it_follows(self):
        table = ("HOST/format  -  -  bash .ci/build format HOST\n"
                 "HOST/clean-tree  -  -  bash .ci/build clean-tree HOST\n")
        self.tree.write("fake-jobs", table)
        listed = self.tree.run("bash", ".ci/run", "--list", HANOI_CI_JOBS=self.tree.path("fake-jobs")).stdout.split()
        run = self.run_jobs(table, *[name for name in listed if name.endswith("/clean-tree")])
        self.assertNotEqual(run.returncode, 0)
        self.assertEqual(list(results(run.stdout).values()), ["FAILED"], run.stdout)
        self.assertRegex(run.stdout, r"clean-tree follows \S+/format, which has not passed in this run")

    def test_a_job_that_is_not_in_the_table_is_refused(self):
        run = self.run_jobs("a  -  -  true\n", "nonesuch")
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("no job nonesuch", run.stderr)


if __name__ == "__main__":
    unittest.main()
