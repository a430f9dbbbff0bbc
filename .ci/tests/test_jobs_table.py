"""The check of HACKING.md's table of jobs, .ci/jobs-table.py, on a fake
table of jobs and a fake HACKING.md: it passes where every job has its one
row and every row a job, and fails, naming them, on a row of no job, a job
of no row and a job of two rows."""

import unittest

from ci_support import ScratchTree

JOBS = """alpha  -  -  true
SUITE/beta  -  -  true
cross-ARCH  -  -  true
"""
ROWS = ["alpha", "SUITE/beta", "cross-ARCH"]


def hacking(rows):
    return ("# Hacking\n\n<!-- jobs: the table of jobs,\nchecked -->\n| job | what it proves |\n|---|---|\n"
            + "".join(f"| `{row}` | Something. |\n" for row in rows) + "<!-- end of jobs -->\n")


class JobsTableCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tree = ScratchTree().__enter__()
        cls.tree.write("fake-jobs", JOBS)

    @classmethod
    def tearDownClass(cls):
        cls.tree.__exit__(None, None, None)

    def check(self, rows):
        self.tree.write("HACKING.md", hacking(rows))
        return self.tree.run("python3", "-B", ".ci/jobs-table.py", HANOI_CI_JOBS=self.tree.path("fake-jobs"))

    def test_a_table_of_every_job_passes(self):
        run = self.check(ROWS)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)

    def test_a_wrong_table_fails_naming_what_is_wrong(self):
        cases = {
            "a row of no job": (ROWS + ["gamma"], ["row gamma matches no job"]),
            "a job of no row": (["alpha", "cross-ARCH"],
                                ["job bookworm/beta matches 0 rows", "job unstable/beta matches 0 rows"]),
            "a job of two rows": (ROWS + ["bookworm/beta"],
                                  ["job bookworm/beta matches 2 rows: SUITE/beta bookworm/beta"]),
        }
        for case, (rows, messages) in cases.items():
            with self.subTest(case):
                run = self.check(rows)
                self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
                for message in messages:
                    self.assertIn(message, run.stderr)


if __name__ == "__main__":
    unittest.main()
