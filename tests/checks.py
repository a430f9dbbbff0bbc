"""What every check of a text, a script or an artefact shares: how it skips,
how it runs its cases, and how it reads the parts of a doc that a check
holds it to.

A check skips by exiting with status 77 after one line, "skipped: REASON";
CTest and CI know no other way. A doc's marked part lies between a comment
that opens with its name and a colon, "<!-- NAME: why it is checked -->",
which may run over several lines, and the comment "<!-- end of NAME -->".
"""

import contextlib
import os
import re
import shlex
import subprocess
import sys
import tempfile
import unittest

SKIPPED = 77
# The top of the source, which the docs' commands run from.
SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def skip(reason):
    """Ends the check as skipped, saying why on one line."""
    print("skipped: " + " ".join(str(reason).split()), flush=True)
    sys.exit(SKIPPED)


def _part(text, name, where):
    """The offsets of the start and end of TEXT's only part marked NAME."""
    start = re.compile(r"^<!-- " + re.escape(name) + r":.*?-->[^\n]*\n", re.M | re.S)
    end = re.compile(r"^<!-- end of " + re.escape(name) + r" -->$", re.M)
    opened = list(start.finditer(text))
    if len(opened) != 1:
        raise LookupError(f'{where} has {len(opened)} parts marked "<!-- {name}:", not one')
    closed = [m for m in end.finditer(text) if m.start() >= opened[0].end()]
    if not closed or len(end.findall(text)) != 1:
        raise LookupError(f'{where}: the part marked "<!-- {name}:" has no one "<!-- end of {name} -->" after it')
    return opened[0].end(), closed[0].start()


def _read(path):
    with open(path, encoding="utf-8") as file:
        return file.read()


def marked(path, name):
    """The text of PATH between "<!-- NAME:" (through the end of that
    comment) and "<!-- end of NAME -->": the only such part there."""
    text = _read(path)
    start, end = _part(text, name, path)
    return text[start:end]


def replace_marked(text, name, body):
    """TEXT with its part marked NAME made BODY, the markers kept."""
    start, end = _part(text, name, "the text")
    return text[:start] + body + text[end:]


def sh_lines(path, name):
    """(fence, line, text) for each line of the blocks fenced "sh" in PATH's
    part marked NAME: the line numbers, in PATH, of the block's fence and of
    the line itself."""
    text = _read(path)
    start, end = _part(text, name, path)
    first = text.count("\n", 0, start) + 1
    fence = None
    for number, line in enumerate(text[start:end].splitlines(), first):
        if fence is not None and line.startswith("```"):
            fence = None
        elif fence is not None:
            yield fence, number, line
        elif line == "```sh":
            fence = number


def commands(path, name, script):
    """The one command line in the blocks fenced "sh" of PATH's part marked
    NAME that runs SCRIPT, such as "bench/startup.py": the command a
    maintainer is told to give, which a check then runs as written."""
    lines = [line for _, _, line in sh_lines(path, name) if script in shlex.split(line, comments=True)]
    if len(lines) != 1:
        raise LookupError(f'{path}: the part marked "<!-- {name}:" has {len(lines)} lines in its sh blocks '
                          f"that run {script}, not one")
    return lines[0]


@contextlib.contextmanager
def source_like(source, build, own=()):
    """A folder inside BUILD laid out as the top of SOURCE, where a doc's
    command runs as written: SOURCE's entries linked, build/release the tree
    BUILD under test, and OWN the folders made empty for the command to
    write in, so that the source is left as it is."""
    with tempfile.TemporaryDirectory(dir=build, prefix="as-written-") as folder:
        for entry in os.listdir(source):
            if entry not in own and entry != "build":
                os.symlink(os.path.join(source, entry), os.path.join(folder, entry))
        for entry in own:
            os.mkdir(os.path.join(folder, entry))
        os.mkdir(os.path.join(folder, "build"))
        os.symlink(os.path.abspath(build), os.path.join(folder, "build", "release"))
        yield folder


def run_as_written(line, folder, *options):
    """LINE run by the shell in FOLDER, as a maintainer types it, with
    OPTIONS added at its end where a check must keep it short. Its python3
    writes no byte code, which would land in the source's folders."""
    return subprocess.run(["sh", "-ec", " ".join([line, *map(shlex.quote, options)])], cwd=folder,
                          env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"), capture_output=True, text=True,
                          check=False)


def main(arguments=None):
    """Runs the TestCases of the calling script, after ARGUMENTS (an
    argparse parser, whose result becomes checks.args) has read the command
    line. Exits 0 when every case passed, 1 when any failed, and skips when
    any case skipped and none failed: a check is skipped whole or not at
    all, so that no skip of one case hides in a pass."""
    global args
    if arguments is not None:
        args = arguments.parse_args()
    program = unittest.main(module="__main__", argv=sys.argv[:1], exit=False, verbosity=2)
    result = program.result
    if not result.wasSuccessful():
        sys.exit(1)
    if result.skipped:
        skip("; ".join(sorted({reason for _, reason in result.skipped})))
    if not result.testsRun:
        sys.exit("no case ran")


args = None


if __name__ == "__main__":
    # For the shell scripts that run a doc's commands: "sh-lines FILE NAME"
    # prints FENCE<TAB>LINE<TAB>TEXT for each line of sh_lines.
    if len(sys.argv) != 4 or sys.argv[1] != "sh-lines":
        sys.exit("usage: checks.py sh-lines FILE NAME")
    for fence, number, line in sh_lines(sys.argv[2], sys.argv[3]):
        print(f"{fence}\t{number}\t{line}")
