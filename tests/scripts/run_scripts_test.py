#!/usr/bin/python3
"""scripts/run.sh and scripts/run-muxgate.sh on the configured build folder of this test run:
each builds its targets and starts its program (here with --version) without running CMake's
configure step again; CMake is called through a stand-in that notes every call."""

import os
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = os.environ["KESTRUNE_SOURCE_DIR"]
BUILD_DIR = os.environ["KESTRUNE_BUILD_DIR"]
CMAKE = os.environ["CMAKE_COMMAND"]
VERSION = os.environ["KESTRUNE_VERSION"]


class RunScripts(unittest.TestCase):
    def test_a_configured_build_is_not_configured_again(self):
        for script, program in (("run.sh", "olvanekiv4"), ("run-muxgate.sh", "muxgate")):
            with self.subTest(script=script), tempfile.TemporaryDirectory() as work:
                calls = os.path.join(work, "calls.txt")
                stand_in = os.path.join(work, "cmake")
                with open(stand_in, "w") as f:
                    f.write(f'#!/bin/sh\nprintf "%s\\n" "$*" >>"{calls}"\nexec "{CMAKE}" "$@"\n')
                os.chmod(stand_in, 0o755)
                env = dict(os.environ, PATH=work + os.pathsep + os.environ["PATH"], KESTRUNE_BUILD_DIR=BUILD_DIR)
                result = subprocess.run(["bash", os.path.join(SOURCE_DIR, "scripts", script), "--version"],
                                        env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                        timeout=200)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout.splitlines()[-1:], [f"{program} {VERSION}"])
                with open(calls) as f:
                    made = f.read().splitlines()
                self.assertTrue(made, "the script did not build")
                self.assertEqual([call for call in made if not call.startswith("--build ")], [],
                                 "the script ran CMake's configure step")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
