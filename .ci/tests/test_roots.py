"""The cache of CI's roots (.ci/roots.sh): root_tarball keys an entry by all
that makes the root, so that roots made by different mmdebstrap options,
or from an archive since updated, never share one, and the same root is
made once. Without network: the sources name a fake archive on file://,
which archive_state reads as it reads the mirror, and mmdebstrap is a
stand-in that writes its arguments as the root."""

import os
import re
import tempfile

import ci_support
from ci_support import run

SCRIPT = r"""
set -euo pipefail
. .ci/lib.sh
. .ci/roots.sh
apt_sources_for_roots() {
    printf '%s\n' 'Types: deb' "URIs: file://$ARCHIVE" "Suites: $1 $1-updates" 'Components: main'
}
mmdebstrap() {
    if [ "$1" = --version ]; then
        echo "mmdebstrap 1.3.5"
        return
    fi
    cat >/dev/null
    printf '%s\n' "$@" >"${@: -2:1}"
}
root_tarball "$OUT" bookworm lint "$@"
"""
ENTRY = re.compile(r"^(?:making|cached:) (\S+)$", re.M)


class RootCache(ci_support.Case):
    def setUp(self):
        work = tempfile.TemporaryDirectory(prefix="hanoi-selftest.")
        self.addCleanup(work.cleanup)
        # apt fetches as its own user.
        os.chmod(work.name, 0o755)
        self.work = work.name
        self.archive = os.path.join(work.name, "archive")
        for suite in ("bookworm", "bookworm-updates"):
            self.release(suite, f"Suite: {suite}\nDate: Sat, 19 Dec 2026 08:00:00 UTC\n")

    def release(self, suite, text):
        os.makedirs(os.path.join(self.archive, "dists", suite), mode=0o755, exist_ok=True)
        with open(os.path.join(self.archive, "dists", suite, "InRelease"), "w", encoding="utf-8") as file:
            file.write(text)

    def root(self, *options):
        """The cache entry that root_tarball used for OPTIONS, and whether
        it made it."""
        env = dict(
            ci_support.ENV, ARCHIVE=self.archive, OUT=os.path.join(self.work, "lint.tar"),
            HANOI_CI_CACHE=os.path.join(self.work, "cache"),
        )
        status, output = run("bash", "-c", SCRIPT, "bash", *options, env=env)
        self.assertEqual(status, 0, output)
        entries = ENTRY.findall(output)
        self.assertEqual(len(entries), 1, output)
        with open(env["OUT"], encoding="utf-8") as file:
            self.assertEqual(file.read().split()[: len(options)], list(options), "the root is not mmdebstrap's")
        return os.path.basename(entries[0]), output.startswith("making")

    def test_the_same_options_make_one_root(self):
        first, made = self.root("--variant=minbase", "--include=lintian,blhc")
        self.assertTrue(made)
        self.assertEqual(self.root("--variant=minbase", "--include=lintian,blhc"), (first, False))

    def test_roots_differing_only_in_options_have_different_keys(self):
        base = ("--mode=unshare", "--variant=minbase")
        cases = {
            "the package lists": ("--include=lintian,blhc", "--include=lintian"),
            "the variant": ("--include=lintian", "--variant=buildd"),
            "the architectures": ("--architectures=amd64", "--architectures=amd64,arm64"),
        }
        for name, (one, other) in cases.items():
            with self.subTest(name):
                first, _ = self.root(*base, one)
                second, _ = self.root(*base, other)
                self.assertNotEqual(first, second, f"roots of different {name} share a key")

    def test_an_archive_update_makes_a_new_root(self):
        first, _ = self.root("--variant=minbase")
        self.release("bookworm-updates", "Suite: bookworm-updates\nDate: Sun, 20 Dec 2026 08:00:00 UTC\n")
        second, made = self.root("--variant=minbase")
        self.assertTrue(made)
        self.assertNotEqual(first, second, "the archive changed and the root was taken from the cache")
