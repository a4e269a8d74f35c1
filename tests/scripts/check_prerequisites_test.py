#!/usr/bin/python3
"""scripts/install-check.sh and scripts/package-check.sh where something they need is missing: a
user without root and without sudo (or with a sudo they may not use), no network, too little room
below $TMPDIR, a chroot whose "/" is no mount point. Each says in one line what is missing and is
skipped (exit status 77); under CI=true it fails (exit status 1). Nothing is built or fetched: the
checks end before.

The cases hold wherever the source tree is (another user may not be able to enter a folder above
it: they run a copy of the scripts that user may read) and in a chroot whose "/" is no mount point
(there the chroot is the case itself, and a case that needs a mount namespace of its own says why
it is left out)."""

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


# Here, a mount namespace of its own can make its mounts private: not so in a chroot whose "/" is
# no mount point.
PRIVATE_MOUNTS = run(["unshare", "--mount", "true"])[0] == 0
NO_PRIVATE_MOUNTS = 'here no mount namespace can be made (a chroot whose "/" is no mount point?)'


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

    def test_a_user_without_root(self):
        as_nobody = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", "bash"]
        # The scripts as another user finds them: copied where that user may read them (the source
        # tree may lie below a folder only its owner may enter, such as /root).
        scripts = os.path.join(self.work, "source", "scripts")
        shutil.copytree(os.path.join(SOURCE_DIR, "scripts"), scripts)
        code, lines = run(as_nobody + ["-c", f"cat {scripts}/check-helpers.sh >/dev/null"])
        if code != 0:
            self.skipTest(f"nobody may not read the copy below {self.work}: {lines}")
        with_sudo = {"PATH": "/usr/bin:/usr/sbin", "HOME": self.work, "LANG": "C.UTF-8"}
        for check, name, env, says in (
                ("package-check.sh", "package check", self.env, ["root", "no sudo"]),
                # nobody is in no sudoers file: sudo wants a password that no one can type here.
                ("package-check.sh", "package check", with_sudo, ["root", "sudo may not be used", "password"]),
                ("install-check.sh", "install check", self.env, ["unshare --net", "root"])):
            with self.subTest(check=check, sudo=env is with_sudo):
                if env is with_sudo and not os.path.exists("/usr/bin/sudo"):
                    self.skipTest("no sudo here (scripts/setup.sh test installs it)")
                self.assertEnds(as_nobody + [os.path.join(scripts, check), BUILD_DIR], name, says, env=env)

    @unittest.skipUnless(PRIVATE_MOUNTS, NO_PRIVATE_MOUNTS + ": the package check stops at that first")
    def test_no_network(self):
        self.assertEnds(["unshare", "--net", "bash", script("package-check.sh"), BUILD_DIR], "package check",
                        ["deb.debian.org", "need the network"])

    @unittest.skipUnless(PRIVATE_MOUNTS, NO_PRIVATE_MOUNTS + " for a small file system below TMPDIR")
    def test_too_little_room_below_tmpdir(self):
        small = os.path.join(self.work, "small")
        os.mkdir(small)
        for check, name in (("package-check.sh", "package check"), ("install-check.sh", "install check")):
            self.assertEnds(["unshare", "--mount", "bash", "-c",
                             f'mount -t tmpfs -o size=64m tmpfs {small} && TMPDIR={small} exec bash "$@"', "check",
                             script(check), BUILD_DIR],
                            name, ["MB free below " + small + ", which has 64 MB"])

    def test_a_chroot_whose_root_is_no_mount_point(self):
        in_chroot, source = self.a_chroot()
        env = {"PATH": "/usr/bin:/usr/sbin"}
        # The install check's unit part asks private_mounts, which says why it cannot.
        code, lines = run(in_chroot + ["bash", "-c", f"source {source}/scripts/check-helpers.sh && private_mounts"],
                          env=env)
        self.assertEqual(code, 1, lines)
        self.assertIn("cannot change root filesystem propagation", " ".join(lines))
        self.assertEnds(in_chroot + ["bash", f"{source}/scripts/package-check.sh", "/nowhere"], "package check",
                        ["no private mounts", "cannot change root filesystem propagation"], env=env)
        # The install check runs there without its template unit: said in one line first, the rest
        # goes on (and finds no build in /nowhere); under CI=true it fails on that line alone.
        install_check = in_chroot + ["bash", f"{source}/scripts/install-check.sh", "/nowhere"]
        code, lines = run(install_check, env=dict(env, CI=""))
        self.assertEqual(code, 1, lines)
        self.assertEqual(len(lines), 2, lines)
        self.assertTrue(lines[0].startswith("install check: the template unit's run left out: "), lines)
        self.assertTrue(lines[1].startswith("install check: FAIL: no program built in /nowhere"), lines)
        code, lines = run(install_check, env=dict(env, CI="true"))
        self.assertEqual(code, 1, lines)
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].startswith("install check: FAIL: the template unit's run: "), lines)

    def a_chroot(self):
        """A command prefix that runs in a chroot whose "/" is no mount point, and where the source
        tree is seen from there. Here is one already where no mount namespace can be made."""
        if not PRIVATE_MOUNTS:
            return [], SOURCE_DIR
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
        return ["unshare", "--mount", "bash", "-c", f"r={root}; {mounted}", "chroot"], "/source"


if __name__ == "__main__":
    # Each case by name, a left-out one with its reason.
    unittest.main(verbosity=2)
