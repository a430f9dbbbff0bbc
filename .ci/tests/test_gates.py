"""Each static gate of CI, given a known-bad input in a copy of the tree,
must fail, and for that input's reason: the format check, the shell check,
and clang-tidy and cppcheck in the lint preset, clang-tidy with a finding of
every group of checks that .clang-tidy enables."""

import os
import re

import ci_support
from ci_support import Planted, run

# Each group of checks that .clang-tidy turns on, a snippet that breaks one
# of its checks, and that check. A group the file drops makes its finding
# go, a group it adds has no case here: either fails.
TIDY_FINDINGS = {
    "bugprone": ("int same(int count) { if (count > 1) { return 1; } else { return 1; } }", "bugprone-branch-clone"),
    "performance": (
        "#include <string>\nstd::size_t length(const std::string text) { return text.size(); }",
        "performance-unnecessary-value-param",
    ),
    "readability": ("int pick(int count) { if (count > 1) return 1; return 0; }", "readability-braces-around-statements"),
    "modernize": ("int* nullPointer() { return 0; }", "modernize-use-nullptr"),
    "cppcoreguidelines": ("int counter = 0;", "cppcoreguidelines-avoid-non-const-global-variables"),
}
# cppcheck runs only where clang-tidy found nothing, so its finding goes in
# another file of the same build, one that clang-tidy passes.
CPPCHECK_FINDING = (
    "bench/empty.cpp",
    "int twice(int count) { if (count > 1) { if (count > 1) { return 1; } } return 0; }",
    "identicalInnerCondition",
)
# path:line:column: severity: message [name] or [name,-warnings-as-errors]
FINDING = re.compile(r"^(?:.*/)?([^/:\s]+):(\d+):\d+: (\w+): .*\[([\w.-]+)[,\]]", re.M)
# Ninja's line for a step that failed.
FAILED = re.compile(r"^FAILED: (\S+)", re.M)


def enabled_groups(path):
    """The groups (or single checks) that the Checks of PATH turn on."""
    with open(path, encoding="utf-8") as file:
        text = file.read()
    block = re.search(r"^Checks:\s*>?-?\s*\n((?:[ \t]+.*\n)+)|^Checks:\s*'([^']*)'", text, re.M)
    entries = ",".join(group for group in block.groups() if group).replace("\n", " ").split(",")
    entries = [entry.strip() for entry in entries if entry.strip()]
    return {entry.removesuffix("-*") for entry in entries if not entry.startswith("-")}


class Gates(ci_support.Case):
    @classmethod
    def setUpClass(cls):
        cls.copy = ci_support.copy_tree(cls)
        status, output = run("cmake", "--preset", "lint", cwd=cls.copy)
        if status:
            raise AssertionError(f"the lint preset does not configure:\n{output}")
        # Every clang-tidy snippet in main.cpp and cppcheck's in its file,
        # judged by one build.
        cls.lines = {}
        main = os.path.join(cls.copy, "main.cpp")
        with open(main, encoding="utf-8") as file:
            saved = file.read()
        count = saved.count("\n")
        with open(main, "a", encoding="utf-8") as file:
            for group, (snippet, _) in TIDY_FINDINGS.items():
                size = snippet.count("\n") + 1
                cls.lines[group] = range(count + 1, count + size + 1)
                count += size
                file.write(snippet + "\n")
        path, snippet, _ = CPPCHECK_FINDING
        with Planted(cls.copy, path, snippet) as line:
            cls.cppcheck_line = line
            cls.status, cls.output = run(
                "cmake", "--build", "build/lint", "--target", "hanoi", "hanoi_empty", "--", "-k", "0", cwd=cls.copy
            )
        with open(main, "w", encoding="utf-8") as file:
            file.write(saved)
        cls.findings = {(name, int(line), severity, check) for name, line, severity, check in FINDING.findall(cls.output)}
        cls.failed = {os.path.basename(step) for step in FAILED.findall(cls.output)}

    def test_the_table_covers_exactly_the_groups_that_clang_tidy_enables(self):
        self.assertEqual(
            set(TIDY_FINDINGS),
            enabled_groups(os.path.join(ci_support.TOP, ".clang-tidy")),
            "TIDY_FINDINGS must have one case for each group that .clang-tidy's Checks turn on, and no other",
        )

    def test_clang_tidy_finds_each_group_planted(self):
        self.assertNotEqual(self.status, 0, f"the lint build passed its planted findings:\n{self.output}")
        for group, (_, check) in TIDY_FINDINGS.items():
            with self.subTest(group=group):
                lines = self.lines[group]
                found = {(c, s) for name, line, s, c in self.findings if name == "main.cpp" and line in lines}
                # An error, as WarningsAsErrors makes it: a warning would not
                # fail the build.
                self.assertIn(
                    (check, "error"), found,
                    f"clang-tidy gave no {check} error on main.cpp:{lines[0]}-{lines[-1]}, where the {group} case is "
                    f"(findings there: {sorted(found) or 'none'}):\n{self.output}",
                )

    def test_cppcheck_finds_its_planted_fault(self):
        path, _, check = CPPCHECK_FINDING
        found = {(line, c) for name, line, _, c in self.findings if name == os.path.basename(path)}
        self.assertIn((self.cppcheck_line, check), found, f"cppcheck gave no {check} on {path}:{self.cppcheck_line}:\n{self.output}")
        self.assertIn(
            os.path.basename(path) + ".o", self.failed, f"cppcheck's finding in {path} did not fail its build:\n{self.output}"
        )

    def test_the_format_check_fails_on_a_misformatted_line(self):
        with Planted(self.copy, "main.cpp", "int   misformatted ( ) { return 0 ; }"):
            status, output = run("bash", ".ci/build", "format", cwd=self.copy)
        self.assertFailsFor("the format check", status, output, r"main\.cpp:.*code should be clang-formatted")

    def test_the_shell_check_fails_on_an_unquoted_expansion(self):
        with Planted(self.copy, ".ci/lib.sh", 'remove() { rm $1; }'):
            status, output = run("bash", ".ci/build", "shellcheck", cwd=self.copy)
        self.assertFailsFor("the shell check", status, output, r"(?s)In \.ci/lib\.sh line \d+:\nremove.*SC2086")
