""".ci/machine-unchanged on a fake machine: recorded, then each change that
CI must never make planted one at a time must fail it, and what is not CI's
(another package's dpkg line, another run still running) must not."""

import os
import re
import shutil
import tempfile

import ci_support
from ci_support import run

SCRIPT = os.path.join(ci_support.TOP, ".ci/machine-unchanged")
MOUNTINFO = """\
22 28 0:21 / /proc rw,relatime - proc proc rw
24 28 0:6 / /dev rw,relatime - devtmpfs devtmpfs rw,size=12331860k,mode=755
28 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard
"""
FILES = {
    "var/log/dpkg.log": "2026-12-18 10:00:00 startup archives unpack\n"
    "2026-12-18 10:00:01 install tower:amd64 <none> 2.0-1\n",
    "proc/self/mountinfo": MOUNTINFO,
    "proc/sys/fs/binfmt_misc/status": "enabled\n",
    "proc/sys/fs/binfmt_misc/register": "",
    "proc/sys/fs/binfmt_misc/qemu-arm": "enabled\ninterpreter /usr/libexec/qemu-binfmt/arm-binfmt-P\nflags: PF\n",
    "etc/passwd": "root:x:0:0:root:/root:/bin/bash\n_apt:x:42:65534::/nonexistent:/usr/sbin/nologin\n",
    "etc/group": "root:x:0:\nsbuild:x:999:\n",
    "etc/subuid": "builder:100000:65536\n",
    "etc/subgid": "builder:100000:65536\n",
    # A folder an earlier run left is not this run's doing.
    "tmp/hanoi-ci.earlier/machine.before": "run: 1\n",
}
# A run still running, another than the one judged, and what it holds.
OTHER = "4242"
DEAD = "999999999"


def append(root, path, text):
    os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
    with open(os.path.join(root, path), "a", encoding="utf-8") as file:
        file.write(text)


class Machine(ci_support.Case):
    def setUp(self):
        work = tempfile.TemporaryDirectory(prefix="hanoi-selftest.")
        self.addCleanup(work.cleanup)
        self.work, self.root = work.name, os.path.join(work.name, "root")
        for path, text in FILES.items():
            append(self.root, path, text)
        os.makedirs(os.path.join(self.root, "proc", OTHER))

    def record(self, env=None):
        status, output = run("bash", SCRIPT, "--root", self.root, "--record", env=env)
        self.assertEqual(status, 0, output)
        return output

    def judge(self, record, where=None):
        where = where or os.path.join(self.work, "machine.before")
        with open(where, "w", encoding="utf-8") as file:
            file.write(record)
        return run("bash", SCRIPT, "--root", self.root, where)

    def test_an_unchanged_machine_passes(self):
        status, output = self.judge(self.record())
        self.assertEqual(status, 0, output)
        status, output = run("bash", SCRIPT, "--root", self.root, "-", stdin=self.record())
        self.assertEqual(status, 0, output)

    def test_each_change_fails(self):
        changes = {
            "a binfmt_misc entry added": ("proc/sys/fs/binfmt_misc/hanoi-qemu-s390x", "enabled\n", "hanoi-qemu-s390x"),
            "a binfmt_misc entry changed": ("proc/sys/fs/binfmt_misc/qemu-arm", "offset 1\n", "qemu-arm"),
            "a user added": ("etc/passwd", "intruder:x:1000:1000::/home/intruder:/bin/sh\n", "intruder"),
            "a group added": ("etc/group", "intruder:x:1000:\n", "intruder"),
            "subordinate uids added": ("etc/subuid", "intruder:165536:65536\n", "intruder"),
            "subordinate gids added": ("etc/subgid", "intruder:165536:65536\n", "intruder"),
            "an ended run's build user left": ("etc/passwd", f"hanoi-ci-{DEAD}:x:1001:1001::/nonexistent:/bin/sh\n",
                                               f"hanoi-ci-{DEAD}"),
            "a mount added": ("proc/self/mountinfo", "90 28 0:50 / /mnt/left rw - tmpfs tmpfs rw\n", "/mnt/left"),
            "binfmt_misc mounted": ("proc/self/mountinfo",
                                    "91 22 0:51 / /proc/sys/fs/binfmt_misc rw - binfmt_misc binfmt_misc rw\n",
                                    "binfmt_misc"),
            "an ended run's work folder left": ("tmp/hanoi-ci.left/machine.before", f"run: {DEAD}\n", "hanoi-ci.left"),
            "a work folder of no run left": ("tmp/hanoi-ci.bare/jobs.mk", "", "hanoi-ci.bare"),
        }
        for name, (path, text, named) in changes.items():
            with self.subTest(name):
                self.setUp()
                record = self.record()
                append(self.root, path, text)
                status, output = self.judge(record)
                self.assertFailsFor("machine-unchanged", status, output, f"(?m)^> .*{named}")

    def test_each_dpkg_action_on_the_package_fails(self):
        for line in (
            "install hanoi:amd64 <none> 1.6.1-1",
            "install hanoi <none> 1.6.1-1",
            "install hanoi:all <none> 1.6.1-1",
            "install hanoi-dbgsym:amd64 <none> 1.6.1-1",
            "install hanoi:arm64 <none> 1.6.1-1",
            "upgrade hanoi:amd64 1.6.0-1 1.6.1-1",
            "configure hanoi:amd64 1.6.1-1 <none>",
            "trigproc hanoi:amd64 1.6.1-1 <none>",
            "remove hanoi:amd64 1.6.1-1 <none>",
            "purge hanoi-dbgsym:amd64 1.6.1-1 <none>",
            "status unpacked hanoi:amd64 1.6.1-1",
            "status half-configured hanoi:s390x 1.6.1-1",
            "status installed hanoi-dbgsym:amd64 1.6.1-1",
            "status not-installed hanoi:amd64 <none>",
        ):
            with self.subTest(line):
                self.setUp()
                record = self.record()
                append(self.root, "var/log/dpkg.log", f"2026-12-19 12:00:00 {line}\n")
                status, output = self.judge(record)
                self.assertFailsFor("machine-unchanged", status, output, "handled the package.*\n.*" + re.escape(line))

    def test_what_is_not_this_runs_passes(self):
        changes = {
            "another package's dpkg lines": ("var/log/dpkg.log", "2026-12-19 12:00:00 install hanoi-extra:amd64 <none> 1\n"
                                             "2026-12-19 12:00:00 status installed libhanoi:amd64 1\n"
                                             "2026-12-19 12:00:00 configure tower-of-hanoi:amd64 1 <none>\n"),
            "a running run's build user": ("etc/passwd", f"hanoi-ci-{OTHER}:x:1001:1001::/nonexistent:/bin/sh\n"),
            "a running run's subordinate ids": ("etc/subuid", f"hanoi-ci-{OTHER}:165536:65536\n"),
            "a running run's work folder": ("tmp/hanoi-ci.other/machine.before", f"run: {OTHER}\n"),
        }
        for name, (path, text) in changes.items():
            with self.subTest(name):
                self.setUp()
                record = self.record()
                append(self.root, path, text)
                status, output = self.judge(record)
                self.assertEqual(status, 0, output)

    def test_the_judged_run_must_have_removed_its_user_and_folder(self):
        # The run as .ci/run makes it: its folder, then the record, kept
        # there, then its build user. The run here is this test, the
        # record's parent.
        run_id = str(os.getpid())
        folder = "/tmp/hanoi-ci.judged"
        os.makedirs(os.path.join(self.root, "proc", run_id))
        os.makedirs(self.root + folder)
        env = dict(ci_support.ENV, CI_WORK=folder, CI_BUILDER=f"hanoi-ci-{run_id}")
        record = self.record(env)
        self.assertIn(f"run: {run_id}\n", record)
        append(self.root, "etc/passwd", f"hanoi-ci-{run_id}:x:1001:1001::/nonexistent:/bin/sh\n")
        # Judged from its work folder, before its clean-up: its own are left out.
        status, output = self.judge(record, self.root + folder + "/machine.before")
        self.assertEqual(status, 0, output)
        # Judged from elsewhere, after its clean-up: they must be gone.
        status, output = self.judge(record)
        self.assertFailsFor("machine-unchanged", status, output, f"(?m)^> passwd: hanoi-ci-{run_id}:")
        self.assertRegex(output, f"(?m)^> work folder: {folder}$")
        os.remove(os.path.join(self.root, "etc/passwd"))
        append(self.root, "etc/passwd", FILES["etc/passwd"])
        shutil.rmtree(self.root + folder)
        status, output = self.judge(record)
        self.assertEqual(status, 0, output)
