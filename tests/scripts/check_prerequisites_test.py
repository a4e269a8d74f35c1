#!/usr/bin/python3
"""scripts/install-check.sh and scripts/package-check.sh where something they need is missing: a
user without root and without sudo, no network, too little room below $TMPDIR, a chroot whose "/"
is no mount point. Each says in one line what is missing and is skipped (exit status 77); under
CI=true it fails (exit status 1). Nothing is built or fetched: the checks end before."""

import os
import shutil
import subprocess
import tempfile
import unittest

SOURCE_DIR = os.environ["KESTRUNE_SOURCE_DIR"]
BUILD_DIR = os.environ["KESTRUNE_BUILD_DIR"]
NOBODY = 65534


def run(command, env=None, timeout=120):
    """Runs the command; returns (exit status, its output lines)."""
    result = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, timeout=timeout, cwd="/")
    return result.returncode, result.stdout.splitlines()


def script(name):
    return os.path.join(SOURCE_DIR, "scripts", name)


@unittest.skipUnless(os.geteuid() == 0, "the cases are made with root's means (another user, namespaces, mounts)")
class CheckPrerequisites(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        os.chmod(self.work, 0o755)
        # A PATH with every command of /usr/bin but sudo.
        self.bin = os.path.join(self.work, "bin")
        os.mkdir(self.bin)
        for name in os.listdir("/usr/bin"):
            if name != "sudo":
                os.symlink(os.path.join("/usr/bin", name), os.path.join(self.bin, name))
        self.env = {"PATH": self.bin + ":/usr/sbin", "HOME": self.work, "LANG": "C.UTF-8"}

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def assertEnds(self, command, name, says, env=None):
        """The command, outside CI and under CI=true: one line naming what is missing, then 77 or 1."""
        for ci, status, verdict in (("", 77, "skipped"), ("true", 1, "FAIL")):
            with self.subTest(command=command[-2:], CI=ci):
                code, lines = run(command, env=dict(env or self.env, CI=ci))
                self.assertEqual(code, status, lines)
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith(f"{name}: {verdict}: "), lines)
                for word in says:
                    self.assertIn(word, lines[0])

    def test_a_user_without_root_and_sudo(self):
        as_nobody = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", "bash"]
        self.assertEnds(as_nobody + [script("package-check.sh"), BUILD_DIR], "package check", ["root", "no sudo"])
        self.assertEnds(as_nobody + [script("install-check.sh"), BUILD_DIR], "install check",
                        ["unshare --net", "root"])

    def test_no_network(self):
        self.assertEnds(["unshare", "--net", "bash", script("package-check.sh"), BUILD_DIR], "package check",
                        ["deb.debian.org", "need the network"])

    def test_too_little_room_below_tmpdir(self):
        small = os.path.join(self.work, "small")
        os.mkdir(small)
        self.assertEnds(["unshare", "--mount", "bash", "-c",
                         f'mount -t tmpfs -o size=64m tmpfs {small} && TMPDIR={small} exec bash "$@"', "check",
                         script("package-check.sh"), BUILD_DIR],
                        "package check", ["MB free below " + small])

    def test_a_chroot_whose_root_is_no_mount_point(self):
        # The chroot's "/" is a plain folder holding the system's /usr, /etc and /dev and the
        # source tree, mounted in a mount namespace of the test's own (gone when it ends).
        root = os.path.join(self.work, "root")
        for folder in ("usr", "etc", "dev", "proc", "tmp", "source"):
            os.makedirs(os.path.join(root, folder))
        for link in ("bin", "sbin", "lib", "lib64"):
            if os.path.islink("/" + link):
                os.symlink(os.readlink("/" + link), os.path.join(root, link))
        mounted = ("for m in usr etc dev; do mount --rbind /$m \"$r/$m\"; done; mount -t proc proc \"$r/proc\"; "
                   f"mount --rbind {SOURCE_DIR} \"$r/source\"; exec chroot \"$r\" \"$@\"")
        in_chroot = ["unshare", "--mount", "bash", "-c", f"r={root}; {mounted}", "chroot"]
        # The install check's unit part asks private_mounts, which says why it cannot.
        code, lines = run(in_chroot + ["bash", "-c", "source /source/scripts/check-helpers.sh && private_mounts"],
                          env={"PATH": "/usr/bin:/usr/sbin"})
        self.assertEqual(code, 1, lines)
        self.assertIn("cannot change root filesystem propagation", " ".join(lines))
        self.assertEnds(in_chroot + ["bash", "/source/scripts/package-check.sh", "/nowhere"], "package check",
                        ["no private mounts", "cannot change root filesystem propagation"],
                        env={"PATH": "/usr/bin:/usr/sbin"})


if __name__ == "__main__":
    unittest.main()
