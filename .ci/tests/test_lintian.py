"""lintian's judgement as CI's lintian jobs run it, `lint DIR` of
.ci/lintian-in-root.sh, on folders as a build leaves them: any tag fails,
whatever its level, and the source's tags count as the packages' do."""

import gzip
import os
import re
import subprocess
import tempfile

import ci_support

COPYRIGHT = """\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: gate

Files: *
Copyright: 2026 CI <ci@example.org>
License: MIT
 Permission is hereby granted, free of charge, to any person obtaining a copy
 of this software.
"""
CHANGELOG = """\
gate ({version}) unstable; urgency=medium

  * Initial release. (Closes: #1000000)

 -- CI <ci@example.org>  Sat, 19 Dec 2026 12:00:00 +0000
"""
CONTROL = """\
Package: gate
Version: 1.0-1
Architecture: all
Maintainer: CI <ci@example.org>
Installed-Size: 4
Section: misc
Priority: optional
Description: package that lintian must judge
 It holds nothing but its copyright and changelog, which is all
 that lintian may find wrong with it: a package of no files.
"""
SOURCE_CONTROL = """\
Source: gate
Section: misc
Priority: optional
Maintainer: CI <ci@example.org>
Build-Depends: debhelper-compat (= 13)
Standards-Version: {standards}
Rules-Requires-Root: no

Package: gate
Architecture: all
Depends: ${{misc:Depends}}
Description: package that lintian must judge
 It holds nothing but its copyright and changelog, which is all
 that lintian may find wrong with it.
"""
# One lintian's line for a tag: "W: gate source: TAG [where]".
TAG = re.compile(r"^([EWIPXO]): (\S+(?: source)?): (\S+)", re.M)


def write(path, text, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)
    os.chmod(path, mode)


def binary(folder, copyright=True):
    """gate_1.0-1_all.deb in FOLDER: a package of no files but its
    documentation, which lintian calls empty, a warning; without a
    copyright file too, an error."""
    root = os.path.join(folder, "root")
    doc = os.path.join(root, "usr/share/doc/gate")
    os.makedirs(doc)
    if copyright:
        write(os.path.join(doc, "copyright"), COPYRIGHT)
    with open(os.path.join(doc, "changelog.Debian.gz"), "wb") as file:
        file.write(gzip.compress(CHANGELOG.format(version="1.0-1").encode(), 9, mtime=0))
    write(os.path.join(root, "DEBIAN/control"), CONTROL)
    sums = subprocess.run(
        "find usr -type f -exec md5sum {} +", shell=True, cwd=root, check=True, stdout=subprocess.PIPE, text=True
    ).stdout
    write(os.path.join(root, "DEBIAN/md5sums"), sums)
    subprocess.run(
        ["dpkg-deb", "--root-owner-group", "--build", root, os.path.join(folder, "gate_1.0-1_all.deb")],
        check=True, stdout=subprocess.DEVNULL,
    )
    subprocess.run(["rm", "-rf", root], check=True)


def source(folder, standards):
    """gate_1.0.dsc in FOLDER, a native source package otherwise clean,
    following policy STANDARDS."""
    tree = os.path.join(folder, "gate-1.0")
    write(os.path.join(tree, "debian/source/format"), "3.0 (native)\n")
    write(os.path.join(tree, "debian/changelog"), CHANGELOG.format(version="1.0"))
    write(os.path.join(tree, "debian/control"), SOURCE_CONTROL.format(standards=standards))
    write(os.path.join(tree, "debian/rules"), "#!/usr/bin/make -f\n%:\n\tdh $@\n", 0o755)
    write(os.path.join(tree, "debian/copyright"), COPYRIGHT)
    subprocess.run(["dpkg-source", "-b", "gate-1.0"], cwd=folder, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["rm", "-rf", tree], check=True)


class Lintian(ci_support.Case):
    """The three folders are judged side by side: lintian takes seconds."""

    CASES = {
        "no_copyright": lambda folder: binary(folder, copyright=False),
        "warning_only": binary,
        # Policy 3.9.8, out of date for every lintian: a tag of the source
        # alone, at one level or another.
        "source_tag": lambda folder: source(folder, "3.9.8"),
    }

    @classmethod
    def setUpClass(cls):
        work = tempfile.TemporaryDirectory(prefix="hanoi-selftest.")
        cls.addClassCleanup(work.cleanup)
        running = {}
        for name, make in cls.CASES.items():
            folder = os.path.join(work.name, name)
            os.mkdir(folder)
            make(folder)
            running[name] = subprocess.Popen(
                ["sh", "-c", '. "$1" && lint "$2"', "sh", os.path.join(ci_support.TOP, ".ci/lintian-in-root.sh"), folder],
                # lintian leaves its ELF cache files in TMPDIR.
                env=dict(ci_support.ENV, TMPDIR=work.name), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                text=True,
            )
        cls.results = {}
        for name, process in running.items():
            output = process.communicate()[0]
            cls.results[name] = process.returncode, output, TAG.findall(output)

    def test_a_package_without_a_copyright_file_fails(self):
        status, output, tags = self.results["no_copyright"]
        self.assertFailsFor("lint", status, output, r"(?m)^E: gate: no-copyright-file")

    def test_a_package_with_only_a_warning_fails(self):
        status, output, tags = self.results["warning_only"]
        # What --fail-on error alone would let through.
        self.assertIn(("W", "gate", "empty-binary-package"), tags, output)
        self.assertNotIn("E", {level for level, _, _ in tags}, f"the package meant to warn only has errors:\n{output}")
        self.assertFailsFor("lint", status, output, r"(?m)^W: gate: empty-binary-package")

    def test_a_source_package_with_a_tag_of_its_own_fails(self):
        status, output, tags = self.results["source_tag"]
        self.assertEqual({where for _, where, _ in tags}, {"gate source"}, output)
        self.assertFailsFor("lint", status, output, r"(?m)^[EWIP]: gate source: (ancient|out-of-date)-standards-version")
