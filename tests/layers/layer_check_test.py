#!/usr/bin/python3
"""scripts/layer-check.py on small trees with planted breaks: each fault is found, with the
file, the line and both names, and what the table allows passes."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

SOURCE_DIR = os.environ.get(
    "KESTRUNE_SOURCE_DIR", os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
SCRIPT = os.path.join(SOURCE_DIR, "scripts", "layer-check.py")

TABLE = """\
# Developing

## Layers

Some words first.

| Layer | Library | Folder | May use |
|---|---|---|---|
| core | `core` | `src/core` | `Qt6::Core` |
| service | `svc` | `src/svc` (not ui/) | `core`, `Qt6::Network` |
| service windows | `svc_ui` | `src/svc/ui` | `svc`, `Qt6::Gui`, `Qt6::Widgets` |
| outputs | `out` | `src/out` (all kinds, not their ui/) | `svc`, `CURL::libcurl` |
| outputs windows | `out_ui` | `src/out/*/ui` | `out`, `svc_ui` |
| program | `prog`, `app` | `src/prog`, `src/app` | everything, `Qt6::DBus` |
| test support | `testsupport` | `tests/support` | `core`, `GTest::gtest` |

## Next section

| Layer | Library | Folder | May use |
|---|---|---|---|
| ignored | `other` | `src` | everything |
"""

# A stand-in for Qt's include folder: one folder a module, the headers by class name.
QT_HEADERS = ["QtCore/QString", "QtCore/QtCore", "QtGui/QColor", "QtWidgets/QMessageBox",
              "QtWidgets/QtWidgets", "QtNetwork/QTcpSocket", "QtDBus/QDBusMessage"]

HEADERS = ["src/core/C.h", "src/svc/S.h", "src/svc/ui/W.h", "src/out/http/H.h",
           "src/out/http/ui/D.h", "src/prog/P.h", "tests/support/Support.h", "tests/t/Helper.h"]


def write(path, text=""):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


class Tree:
    """A source root with the table, the headers above, a stand-in Qt and given sources."""

    def __init__(self, case, table=TABLE):
        self.folder = tempfile.TemporaryDirectory()
        case.addCleanup(self.folder.cleanup)
        self.root = self.folder.name
        write(os.path.join(self.root, "docs", "DEVELOPING.md"), table)
        for header in HEADERS:
            write(os.path.join(self.root, header), "#pragma once\n")
        self.qt = os.path.join(self.root, "qt")
        for header in QT_HEADERS:
            write(os.path.join(self.qt, header))

    def file(self, relative, text):
        write(os.path.join(self.root, relative), text)

    def path(self, relative):
        return os.path.join(self.root, relative)

    def run(self, *args):
        done = subprocess.run(
            ["/usr/bin/python3", SCRIPT, "--root", self.root, "--qt-include", self.qt, *args],
            capture_output=True, text=True, timeout=60)
        return done.returncode, done.stdout + done.stderr


class IncludesTest(unittest.TestCase):
    # (file, include, the fault it makes, or None where the table allows it)
    CASES = [
        ("src/core/A.cpp", "<QtWidgets/QMessageBox>", "is Qt6::Widgets, which core may not use"),
        ("src/core/A.cpp", "<QColor>", "is Qt6::Gui, which core may not use"),
        ("src/core/A.cpp", '"svc/S.h"', "is svc, which core may not use"),
        ("src/core/A.cpp", "<curl/curl.h>", "is CURL::libcurl, which core may not use"),
        ("src/core/A.cpp", '"support/Support.h"', "is testsupport, which core may not use"),
        ("src/core/A.cpp", "<QString>", None),
        ("src/core/A.cpp", '"C.h"', None),
        ("src/core/A.cpp", "<vector>", None),
        ("src/core/A.cpp", '"A.moc"', None),
        ("src/svc/S.cpp", '"core/C.h"', None),
        ("src/svc/S.cpp", "<QtCore>", None),  # through core
        ("src/svc/S.cpp", "<QTcpSocket>", None),
        ("src/svc/S.cpp", "<QtWidgets>", "is Qt6::Widgets, which svc may not use"),
        ("src/svc/S.cpp", '"ui/W.h"', "is svc_ui, which svc may not use"),
        ("src/svc/ui/W.cpp", "<QMessageBox>", None),
        ("src/svc/ui/W.cpp", '"out/http/H.h"', "is out, which svc_ui may not use"),
        ("src/out/http/H.cpp", "<QColor>", "is Qt6::Gui, which out may not use"),
        ("src/out/http/H.cpp", '"svc/S.h"', None),
        ("src/out/http/H.cpp", "<curl/curl.h>", None),
        ("src/out/http/ui/D.cpp", "<QColor>", None),
        ("src/out/http/ui/D.cpp", '"svc/ui/W.h"', None),
        ("src/out/http/ui/D.cpp", '"out/http/H.h"', None),
        ("src/out/http/ui/D.cpp", "<QDBusMessage>", "is Qt6::DBus, which out_ui may not use"),
        ("src/prog/P.cpp", '"out/http/ui/D.h"', None),
        ("src/prog/P.cpp", "<QDBusMessage>", None),
        ("src/app/main.cpp", '"prog/P.h"', None),  # its own row
        ("src/app/main.cpp", '"support/Support.h"', "is testsupport, which app may not use"),
        ("tests/support/S.cpp", "<gtest/gtest.h>", None),
        ("tests/support/S.cpp", '"svc/S.h"', "is svc, which testsupport may not use"),
        ("src/core/A.cpp", "<gtest/gtest.h>", "is GTest::gtest, which core may not use"),
    ]

    def test_each_include_is_checked_against_the_table(self):
        tree = Tree(self)
        expected = []
        for number, (relative, include, fault) in enumerate(self.CASES):
            # One file per case, the include on line 3 below a comment and a blank line.
            path = relative.replace(".cpp", f"{number}.cpp")
            tree.file(path, f"// case {number}\n\n#  include {include}\nint x{number};\n")
            if fault:
                expected.append(f"{path}:3: {include} {fault}")
        status, output = tree.run("--check", "includes")
        self.assertEqual(status, 1, output)
        faults = [line for line in output.splitlines() if not line.startswith("layer check:")]
        self.assertCountEqual(faults, expected)

    def test_a_clean_tree_passes_and_a_loose_file_does_not(self):
        tree = Tree(self)
        tree.file("src/svc/S.cpp", '#include "svc/S.h"\n#include "core/C.h"\n#include <QString>\n')
        status, output = tree.run("--check", "includes")
        self.assertEqual((status, output.strip()), (0, "layer check: includes: as the table says"))
        tree.file("src/loose/L.cpp", '#include "core/C.h"\n')
        status, output = tree.run("--check", "includes")
        self.assertEqual(status, 1)
        self.assertIn("src/loose/L.cpp: in no library's folder of the layer table", output)


def targets_file(tree, targets):
    """targets: {name: (type, [links], [sources relative to the root])} as CMake writes them."""
    lines = []
    for name, (kind, links, sources) in targets.items():
        lines.append(f"target {name} {kind}")
        lines += [f"link {link}" for link in links]
        lines += [f"source {tree.path(source)}" for source in sources]
    path = tree.path("build/layers/targets.txt")
    write(path, "\n".join(lines) + "\n")
    return path


GOOD_BUILD = {
    "core": ("STATIC_LIBRARY", ["Qt6::Core"], ["src/core/C.h"]),
    "svc": ("STATIC_LIBRARY", ["core", "Qt6::Network", "m", "-lpthread"], ["src/svc/S.h"]),
    "svc_ui": ("STATIC_LIBRARY", ["svc", "Qt6::Widgets", "$<LINK_ONLY:Qt6::Gui>"], ["src/svc/ui/W.h"]),
    "out": ("STATIC_LIBRARY", ["svc", "CURL::libcurl"], ["src/out/http/H.h"]),
    "out_ui": ("STATIC_LIBRARY", ["out", "svc_ui"], ["src/out/http/ui/D.h"]),
    "prog": ("STATIC_LIBRARY", ["out_ui", "Qt6::DBus"], ["src/prog/P.h"]),
    "app": ("EXECUTABLE", ["prog"], []),
    "prog_headers": ("OBJECT_LIBRARY", ["prog"], []),
    "testsupport": ("STATIC_LIBRARY", ["core", "GTest::gtest"], ["tests/support/Support.h"]),
    "t_tests": ("EXECUTABLE", ["svc", "testsupport"], ["tests/t/T.cpp", "tests/t/Helper.h"]),
}


class LinksTest(unittest.TestCase):
    def run_links(self, changes, check="links"):
        tree = Tree(self)
        tree.file("tests/t/T.cpp", '#include "Helper.h"\n#include "svc/S.h"\n#include <QString>\n')
        build = {**GOOD_BUILD, **changes}
        return tree.run("--check", check, "--links", targets_file(tree, build))

    def test_the_build_as_the_table_says_passes(self):
        self.assertEqual(self.run_links({}, "all"), (0, "layer check: all: as the table says\n"))

    def test_what_a_library_may_not_link_is_named_with_the_way_it_came(self):
        cases = [
            # (changed targets, the faults: each once, where it comes in)
            ({"core": ("STATIC_LIBRARY", ["Qt6::Core", "Qt6::Widgets"], [])},
             ["core links Qt6::Widgets, which core may not use"]),
            ({"svc": ("STATIC_LIBRARY", ["core", "$<LINK_ONLY:out>"], [])},
             ["svc links out, which svc may not use",
              "svc links CURL::libcurl (through out), which svc may not use"]),
            ({"out": ("STATIC_LIBRARY", ["svc", "Qt6::SerialPort", "zip"], [])},
             ["out links Qt6::SerialPort, which out may not use"]),
            ({"core": ("STATIC_LIBRARY", ["testsupport"], [])},
             ["core links testsupport, which core may not use",
              "core links GTest::gtest (through testsupport), which core may not use"]),
        ]
        for changes, faults in cases:
            with self.subTest(changes=list(changes)):
                status, output = self.run_links(changes)
                self.assertEqual(status, 1, output)
                found = [l for l in output.splitlines() if not l.startswith("layer check:")]
                self.assertCountEqual(found, faults)

    def test_the_table_and_the_build_agree_on_the_files(self):
        status, output = self.run_links({
            "svc": ("STATIC_LIBRARY", ["core"], ["src/svc/S.h", "src/svc/ui/W.h"]),
            "svc_ui": ("STATIC_LIBRARY", ["svc"], []),
        }, "includes")
        self.assertEqual(status, 1, output)
        self.assertCountEqual(
            [l for l in output.splitlines() if not l.startswith("layer check:")],
            ["src/svc/ui/W.h: the layer table puts it in svc_ui, but svc builds it",
             "src/svc/ui/W.h: svc builds it, but the layer table puts it in svc_ui"])

    def test_a_test_program_includes_only_what_it_links(self):
        status, output = self.run_links(
            {"t_tests": ("EXECUTABLE", ["core", "testsupport"], ["tests/t/T.cpp", "tests/t/Helper.h"])},
            "includes")
        self.assertEqual(status, 1, output)
        self.assertEqual(
            [l for l in output.splitlines() if not l.startswith("layer check:")],
            ['tests/t/T.cpp:2: "svc/S.h" is svc, which t_tests does not link'])


class TableTest(unittest.TestCase):
    CASES = [
        (TABLE.replace("`core`, `Qt6::Network`", "`kore`, `Qt6::Network`"),
         "svc may use kore, which is not in the table"),
        (TABLE.replace("`src/prog`, `src/app`", "`src/prog`"),
         "2 libraries but 1 folders"),
        (TABLE.replace("| service | `svc`", "| service | `core`"), "core is in the layer table twice"),
        (TABLE.replace("| Layer | Library | Folder | May use |", "| Layer | Libraries | May use |", 1),
         "no layer table"),
    ]

    def test_a_table_the_checks_cannot_read_stops_them(self):
        for table, message in self.CASES:
            with self.subTest(message=message):
                status, output = Tree(self, table).run()
                self.assertEqual(status, 2, output)
                self.assertIn(message, output)


class ConfigureTest(unittest.TestCase):
    """kestrune_check_layers in a small CMake project: the link lines CMake knows reach the check."""

    PROJECT = """\
        cmake_minimum_required(VERSION 3.25)
        project(LayerFixture LANGUAGES CXX)
        include({source}/cmake/Kestrune.cmake)
        add_library(Qt6::Core INTERFACE IMPORTED)
        add_library(Qt6::Widgets INTERFACE IMPORTED)
        target_link_libraries(Qt6::Widgets INTERFACE Qt6::Core)
        add_subdirectory(src/core)
        add_subdirectory(src/svc)
        # A link through an alias, added from another folder than the library's.
        add_library(Fixture::core ALIAS core)
        target_link_libraries(svc PUBLIC Fixture::core)
        kestrune_check_layers(TABLE ${{CMAKE_SOURCE_DIR}}/docs/DEVELOPING.md)
        """

    def configure(self, core_links):
        tree = Tree(self)
        tree.file("CMakeLists.txt", textwrap.dedent(self.PROJECT.format(source=SOURCE_DIR)))
        tree.file("src/core/CMakeLists.txt", f"kestrune_library(core DEPS {core_links})\n")
        tree.file("src/core/C.cpp", '#include "core/C.h"\n')
        tree.file("src/svc/CMakeLists.txt", "kestrune_library(svc DEPS core)\n")
        tree.file("src/svc/S.cpp", '#include "svc/S.h"\n')
        cmake = os.environ.get("CMAKE_COMMAND", "cmake")
        done = subprocess.run([cmake, "-S", tree.root, "-B", tree.path("build"), "-G", "Ninja"],
                              capture_output=True, text=True, timeout=120)
        return done.returncode, done.stdout + done.stderr, tree

    def test_a_library_linking_qt_widgets_stops_the_configure(self):
        status, output, _ = self.configure("Qt6::Core Qt6::Widgets")
        self.assertNotEqual(status, 0, output)
        self.assertIn("core links Qt6::Widgets, which core may not use", output)
        self.assertNotIn("svc links", output)  # told once, at core

    def test_a_library_as_the_table_says_configures_and_lists_its_files(self):
        status, output, tree = self.configure("Qt6::Core")
        self.assertEqual(status, 0, output)
        with open(tree.path("build/layers/targets.txt"), encoding="utf-8") as f:
            listing = f.read().splitlines()
        self.assertIn("target svc STATIC_LIBRARY", listing)
        self.assertIn("link core", listing)
        self.assertIn(f"source {tree.path('src/svc/S.cpp')}", listing)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)
