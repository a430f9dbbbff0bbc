"""A job's skips held to the expected ones (.ci/skips.py, as check_skips in
.ci/lib.sh runs it), on fake CTest logs and fake expected skips, and the
real file held to the real jobs."""

import os
import tempfile

import ci_support
from ci_support import run

SKIPS = os.path.join(ci_support.TOP, ".ci/skips.py")
EXPECTED = """\
# JOB  TESTS  REASON
cross-!(i386) Program/Limits.Hold/{AddressSpace,DataSegment}  qemu-user applies no memory limit
!(bookworm)/release startup_order  the order is made with Debian 12's toolchain
*/@(asan|sanitize-by-hand) memcheck.clean_run  sanitized
"""
JOBS = "bookworm/release\ntrixie/release\nbookworm/asan\ntrixie/sanitize-by-hand\ncross-i386\ncross-arm64\n"


def ctest_log(*skipped, passed=("solver",)):
    """CTest's output with the tests SKIPPED skipped and PASSED passed."""
    names = [(name, "Passed") for name in passed] + [(name, "***Skipped") for name in skipped]
    lines = ["Test project /build/tree"]
    for number, (name, result) in enumerate(names, 1):
        lines.append(f"{number:4}/{len(names)} Test {'#' + str(number):>4}: {name} {'.' * 20}{result}   0.01 sec")
    return "\n".join(lines + ["", "100% tests passed, 0 tests failed out of 3", ""])


class Skips(ci_support.Case):
    def setUp(self):
        work = tempfile.TemporaryDirectory(prefix="hanoi-selftest.")
        self.addCleanup(work.cleanup)
        self.work = work.name
        self.expected = self.write("expected-skips", EXPECTED)

    def write(self, name, text):
        path = os.path.join(self.work, name)
        with open(path, "w", encoding="utf-8") as file:
            file.write(text)
        return path

    def check(self, job, *skipped, expected=None):
        log = self.write("log", ctest_log(*skipped))
        return run("python3", "-B", SKIPS, "--expected", expected or self.expected, job, log)

    def test_the_expected_skips_pass(self):
        for job, skipped in {
            "cross-arm64": ("Program/Limits.Hold/AddressSpace", "Program/Limits.Hold/DataSegment"),
            "cross-i386": (),
            "trixie/release": ("startup_order",),
            "bookworm/release": (),
            "bookworm/asan": ("memcheck.clean_run",),
            "trixie/sanitize-by-hand": ("memcheck.clean_run",),
            "trixie/dev": (),
        }.items():
            with self.subTest(job):
                status, output = self.check(job, *skipped)
                self.assertEqual(status, 0, output)

    def test_an_unexpected_skip_fails(self):
        for job, skipped in {
            "trixie/dev": ("startup_order",),
            "bookworm/asan": ("Solver.MovesInOrder", "memcheck.clean_run"),
            "bookworm/release": ("startup_order",),
            "cross-i386": ("Program/Limits.Hold/AddressSpace",),
            "bookworm/asan2": ("memcheck.clean_run",),
        }.items():
            with self.subTest(job):
                status, output = self.check(job, *skipped)
                self.assertFailsFor("skips.py", status, output, f"skipped and not expected .*: {skipped[0]};")

    def test_an_expected_skip_missing_fails(self):
        status, output = self.check("cross-s390x", "Program/Limits.Hold/AddressSpace")
        self.assertFailsFor("skips.py", status, output, "expected and not skipped: Program/Limits.Hold/DataSegment$")
        status, output = self.check("trixie/release")
        self.assertFailsFor("skips.py", status, output, "expected and not skipped: startup_order$")

    def test_a_glob_for_a_test_is_refused(self):
        for tests in ("Program/*", "Program/Limits.Hold/?ataSegment", "memcheck.[cw]*", "@(startup_order|linking)",
                      "memcheck.{clean_run,*}", "{startup_order"):
            with self.subTest(tests):
                expected = self.write("globbed", f"*/release {tests}  a reason\n")
                status, output = self.check("trixie/release", "startup_order", expected=expected)
                self.assertFailsFor("skips.py", status, output, "globbed:1: test .*(a glob|braces)")

    def test_a_line_that_matches_no_job_fails(self):
        jobs = self.write("jobs", JOBS)
        status, output = run("python3", "-B", SKIPS, "--expected", self.expected, "--jobs", jobs)
        self.assertEqual(status, 0, output)
        stale = self.write("stale", EXPECTED + "*/sbuild-tests memcheck.clean_run  gone\n")
        status, output = run("python3", "-B", SKIPS, "--expected", stale, "--jobs", jobs)
        self.assertFailsFor("skips.py", status, output, r"line 5: \*/sbuild-tests matches no job")

    def test_each_line_of_the_real_file_matches_a_job(self):
        status, jobs = run("bash", ".ci/run", "--list")
        self.assertEqual(status, 0, jobs)
        status, output = run("python3", "-B", SKIPS, "--jobs", self.write("jobs", jobs))
        self.assertEqual(status, 0, output)
