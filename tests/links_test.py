#!/usr/bin/env python3
"""Every relative link of README.md, HACKING.md and doc/*.md points at a
file of the source, relative to the doc, and at a heading of it where the
link names one ("file.md#heading", as GitHub makes anchors). So does every
path of a source folder named in backticks, relative to the top of the
source (`bench/measure.py`): an upper-case word in it (ARCH) stands for any
name, a glob must match a file, and bench/NAME, where bench/CMakeLists.txt adds the program NAME, is
a program of the build. The release tarball leaves debian/ and .ci/ out:
there, what lies in them is not looked for. And every command of theirs
that names a preset ("cmake --workflow --preset dev", "ctest --preset
memcheck") names one that CMakePresets.json has, of its kind.

    python3 -B tests/links_test.py SOURCE_DIR
"""

import argparse
import glob
import json
import os
import re
import unittest

import checks

LINK = re.compile(r"!?\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE = re.compile(r"^ {0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s|$)", re.M)
FENCE = re.compile(r"^(```|~~~).*?^\1[^\n]*$", re.M | re.S)
CODE = re.compile(r"(`+)(.+?)\1", re.S)
# The folders of the source that docs name paths in.
FOLDERS = (".ci", "bench", "cmake", "debian", "doc", "tests")
PLACEHOLDER = re.compile(r"\b[A-Z][A-Z_]*[A-Z]\b")


def docs(source):
    return [os.path.join(source, name) for name in ("README.md", "HACKING.md")] + sorted(
        glob.glob(os.path.join(source, "doc", "*.md")))


def anchors(path):
    """The anchors GitHub gives the headings of the Markdown file PATH."""
    with open(path, encoding="utf-8") as doc:
        text = FENCE.sub("", doc.read())
    made = set()
    for heading in re.findall(r"^#{1,6}[ \t]+(.+?)[ \t#]*$", text, re.M):
        slug = re.sub(r"[^\w\- ]", "", heading.replace("`", "").lower()).replace(" ", "-")
        made.add(slug)
    return made


def programs(source):
    """The programs bench/CMakeLists.txt builds, by name."""
    try:
        with open(os.path.join(source, "bench", "CMakeLists.txt"), encoding="utf-8") as lists:
            return set(re.findall(r"add_executable\(\s*([\w-]+)", lists.read()))
    except FileNotFoundError:
        return set()


def broken(source):
    """(broken links, how many references went unchecked because the tree lacks their folder)."""
    found, unchecked = [], 0
    built = programs(source)
    for doc in docs(source):
        name = os.path.relpath(doc, source)
        with open(doc, encoding="utf-8") as text:
            body = text.read()
        prose = FENCE.sub("", body)
        # Links first, from the prose without its code spans; then the code spans.
        links = LINK.findall(CODE.sub("", prose)) + REFERENCE.findall(CODE.sub("", prose))
        for target in links:
            if re.match(r"[a-z][a-z0-9+.-]*:", target, re.I):
                continue  # a URL
            path, _, anchor = target.partition("#")
            resolved = os.path.normpath(os.path.join(os.path.dirname(doc), path)) if path else doc
            top = os.path.relpath(resolved, source).split(os.sep)[0]
            if top in (".ci", "debian") and not os.path.isdir(os.path.join(source, top)):
                unchecked += 1
                continue
            if not os.path.exists(resolved):
                found.append(f"{name}: the link ({target}) points at {os.path.relpath(resolved, source)}, "
                             "which is not there")
            elif anchor and resolved.endswith(".md") and anchor not in anchors(resolved):
                found.append(f"{name}: the link ({target}): {os.path.relpath(resolved, source)} has no heading "
                             f"whose anchor is #{anchor}")
        for _, span in CODE.findall(prose):
            span = span.strip()
            parts = span.rstrip("/").split("/")
            if " " in span or len(parts) < 2 or parts[0] not in FOLDERS:
                continue
            if not os.path.isdir(os.path.join(source, parts[0])):
                unchecked += 1
                continue
            if parts[0] == "bench" and len(parts) == 2 and parts[1] in built:
                continue
            path = os.path.join(source, *parts)
            if os.path.exists(path):
                continue
            # A glob, or a placeholder, must match something.
            named = path[len(source):]
            pattern = PLACEHOLDER.sub("*", named if re.search(r"[*?[]", named) else glob.escape(named))
            if pattern != glob.escape(named) and glob.glob(glob.escape(source) + pattern):
                continue
            found.append(f"{name}: `{span}` is not a path of the source")
    return list(dict.fromkeys(found)), unchecked


PRESET = re.compile(r"\b(cmake --workflow|cmake --build|ctest|cmake)\s+--preset[ =]([\w.-]+)")
KINDS = {"cmake --workflow": "workflowPresets", "cmake --build": "buildPresets", "ctest": "testPresets",
         "cmake": "configurePresets"}


def unknown_presets(source):
    with open(os.path.join(source, "CMakePresets.json"), encoding="utf-8") as presets:
        known = json.load(presets)
    found = []
    for doc in docs(source):
        with open(doc, encoding="utf-8") as text:
            for command, name in PRESET.findall(text.read()):
                if name not in {preset["name"] for preset in known.get(KINDS[command], [])}:
                    found.append(f"{os.path.relpath(doc, source)}: \"{command} --preset {name}\": "
                                 f"CMakePresets.json has no {KINDS[command][:-1]} {name}")
    return list(dict.fromkeys(found))


class Links(unittest.TestCase):
    def test_every_link_and_named_path_is_there(self):
        found, unchecked = broken(checks.args.source)
        if found:
            self.fail("broken links and paths:\n  " + "\n  ".join(found))
        if unchecked:
            print(f"{unchecked} references into debian/ and .ci/ not looked for: this tree has not those folders")

    def test_every_preset_a_command_names_is_there(self):
        found = unknown_presets(checks.args.source)
        if found:
            self.fail("commands that name no preset:\n  " + "\n  ".join(found))


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("source", help="the top of the source")
    checks.main(parser)
