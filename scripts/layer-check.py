#!/usr/bin/python3
"""The layer rule, checked on includes and on link lines, from the table in docs/DEVELOPING.md.

The table (section "## Layers", the table headed `| Layer | Library | Folder | May use |`) is the
only place that names the libraries; this script knows none of them. Each row:
  Library  one or more `target` names.
  Folder   one or more `path` folders (relative to the source root, `*` matches one folder name);
           with as many folders as libraries they pair in order, with one library it owns them
           all. A file belongs to the library of the most specific folder holding it (the most
           path segments, then the fewest wildcards): `src/a/ui` takes src/a/ui/ from `src/a`.
           Text outside backticks, such as "(not ui/)", is for the reader.
  May use  `names` of libraries of the table (whose own "may use" comes along) or of imported
           targets (`Qt6::Gui`, `CURL::libcurl`: any name with "::"), and the word everything
           (every library of the rows above and of its own row). A library may always use itself.

Checks:
  includes  every #include of src/ resolves to a library of the table (the folder holding the
            header), a Qt module (the Qt include folder holding it: <QColor> is Qt6::Gui) or a
            third-party library of THIRD_PARTY; the including file's library must be allowed to
            use it. With --links, the files of the other targets (tests, benchmarks, tools) are
            checked against what those targets link, and the table against what CMake builds.
  links     (needs --links, written by kestrune_check_layers in cmake/Kestrune.cmake) the link
            closure of every library of the table holds only what it may use.
Exit status 1 with one line per fault: "file:line: <include> is X, which Y may not use".
"""

import argparse
import fnmatch
import os
import re
import subprocess
import sys

# Headers of third-party libraries, by the first part of their path, and the imported target that
# provides them. Any other header that is neither the project's nor Qt's (the C++ and C library,
# the system's) is not checked.
THIRD_PARTY = {
    "curl": "CURL::libcurl",
    "zip.h": "PkgConfig::LIBZIP",
    "zipconf.h": "PkgConfig::LIBZIP",
    "gtest": "GTest::gtest",
    "gmock": "GTest::gmock",
    "benchmark": "benchmark::benchmark",
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = (".cpp", ".h", ".hpp", ".cc", ".cxx")
EVERYTHING = "everything"


class Failure(Exception):
    pass


# ---------------------------------------------------------------------------------------- table


class Table:
    def __init__(self, rows, where):
        self.where = where
        self.folders = []  # (segments, library)
        self.may_use = {}  # library -> names as written
        self.order = []
        self.row_of = {}
        for row, (line, libraries, folders, uses) in enumerate(rows):
            if not libraries:
                raise Failure(f"{where}:{line}: a row of the layer table names no library")
            if len(folders) == len(libraries):
                pairs = zip(folders, libraries)
            elif len(libraries) == 1:
                pairs = [(folder, libraries[0]) for folder in folders]
            else:
                raise Failure(
                    f"{where}:{line}: {len(libraries)} libraries but {len(folders)} folders: "
                    "give one folder each, in the same order")
            for folder, library in pairs:
                self.folders.append((folder.strip("/").split("/"), library))
            for library in libraries:
                if library in self.may_use:
                    raise Failure(f"{where}:{line}: {library} is in the layer table twice")
                self.may_use[library] = uses
                self.row_of[library] = row
                self.order.append(library)
        for library, uses in self.may_use.items():
            for name in uses:
                if name != EVERYTHING and "::" not in name and name not in self.may_use:
                    raise Failure(f"{where}: {library} may use {name}, which is not in the table")
        self._allowed = {}

    def library_of(self, relative):
        """The library whose folder holds the file (a path relative to the root), or None."""
        libraries = self.libraries_of(relative)
        return libraries[0] if libraries else None

    def libraries_of(self, relative):
        """The libraries whose folder holds the file, most specific first: one, or several when
        rows name the same folder (the test helpers' libraries share theirs), or none."""
        parts = relative.split("/")
        best, best_key, best_segments, tie = [], None, None, False
        for segments, library in self.folders:
            if len(segments) >= len(parts):
                continue
            if all(fnmatch.fnmatchcase(p, s) for p, s in zip(parts, segments)):
                key = (len(segments), -sum(("*" in s or "?" in s) for s in segments))
                if best_key is None or key > best_key:
                    best, best_key, best_segments, tie = [library], key, segments, False
                elif key == best_key and library not in best:
                    if segments == best_segments:
                        best.append(library)
                    else:
                        tie = True
        if tie:
            raise Failure(f"{relative} is held by two folders of the layer table alike")
        return best

    def allowed(self, library):
        """Everything the library may use: itself, and its "may use", followed through."""
        if library in self._allowed:
            return self._allowed[library]
        seen = {library}
        todo = [library]
        while todo:
            current = todo.pop()
            for name in self.may_use.get(current, []):
                if name == EVERYTHING:
                    # Every library of the rows above and of its own row.
                    row = self.row_of[current]
                    names = [n for n in self.order if self.row_of[n] <= row]
                else:
                    names = [name]
                for n in names:
                    if n not in seen:
                        seen.add(n)
                        todo.append(n)
        self._allowed[library] = seen
        return seen


def split_row(line):
    cells = line.strip().strip("|").split("|")
    return [c.strip() for c in cells]


def backticked(cell):
    return re.findall(r"`([^`]+)`", cell)


def read_table(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    in_section = False
    header = None
    rows = []
    for number, line in enumerate(lines, 1):
        if line.startswith("## "):
            if rows:
                break
            in_section = line.strip() == "## Layers"
            continue
        if not in_section:
            continue
        if header is None:
            if line.startswith("|"):
                cells = [c.lower() for c in split_row(line)]
                if cells == ["layer", "library", "folder", "may use"]:
                    header = number
            continue
        if not line.startswith("|"):
            break
        if number == header + 1:
            continue  # the |---| line
        layer, library, folder, uses = (split_row(line) + ["", "", "", ""])[:4]
        names = backticked(uses)
        # "everything" outside backticks, as a word of its own.
        plain = re.sub(r"`[^`]*`", " ", uses)
        if re.search(r"\beverything\b", plain):
            names.append(EVERYTHING)
        rows.append((number, backticked(library), backticked(folder), names))
    if not rows:
        raise Failure(
            f"{path}: no layer table (a table headed | Layer | Library | Folder | May use | under "
            "## Layers)")
    return Table(rows, path)


# ---------------------------------------------------------------------------------- link data


class Target:
    def __init__(self, name, kind):
        self.name = name
        self.kind = kind
        self.links = []
        self.sources = []

    @property
    def is_library(self):
        return self.kind.endswith("_LIBRARY")


def read_links(path):
    """The targets CMake wrote: "target <name> <type>", then its "link <item>" and
    "source <absolute path>" lines."""
    targets = {}
    current = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            word, _, rest = line.rstrip("\n").partition(" ")
            if word == "target":
                name, _, kind = rest.partition(" ")
                current = targets[name] = Target(name, kind)
            elif word == "link" and current:
                current.links.append(rest)
            elif word == "source" and current:
                current.sources.append(os.path.normpath(rest))
    return targets


def link_item(item):
    """The target a link item names: $<LINK_ONLY:x> is x; other expressions, flags, paths and
    CMake's markers of a link added from another folder (::@...) are none."""
    m = re.fullmatch(r"\$<LINK_ONLY:([^<>]+)>", item)
    if m:
        item = m.group(1)
    if not item or item.startswith(("$<", "-", "/", "::@")):
        return None
    return item


def closure(targets, name):
    """Every target the named one links, directly or through others of the build: name -> the
    target it came through (None when linked directly)."""
    via = {}
    todo = [(name, None)]
    while todo:
        current, through = todo.pop(0)
        target = targets.get(current)
        if target is None:
            continue
        for item in target.links:
            linked = link_item(item)
            if linked is None or linked == name or linked in via:
                continue
            via[linked] = through
            todo.append((linked, through if through else linked))
    return via


def check_links(table, targets):
    faults = []
    for library in table.order:
        if library not in targets:
            continue
        allowed = table.allowed(library)
        for linked, through in sorted(closure(targets, library).items()):
            if linked in allowed:
                continue
            # Plain names that are no target of the build nor of the table (system libraries
            # such as "m") are not the layers' business; named targets ("a::b") are.
            if linked not in targets and "::" not in linked and linked not in table.may_use:
                continue
            if through in table.may_use and linked not in table.allowed(through):
                continue  # told once, where it comes in: at the library it came through
            how = f" (through {through})" if through else ""
            faults.append(f"{library} links {linked}{how}, which {library} may not use")
    return faults


# ------------------------------------------------------------------------------------ includes


class Resolver:
    def __init__(self, root, qt_include, include_roots):
        self.root = root
        self.qt_include = qt_include
        self.include_roots = [os.path.join(root, r) for r in include_roots]
        self.qt_modules = []
        if qt_include and os.path.isdir(qt_include):
            self.qt_modules = sorted(
                d for d in os.listdir(qt_include)
                if d.startswith("Qt") and os.path.isdir(os.path.join(qt_include, d)))

    def project_file(self, including, bracket, name):
        candidates = []
        if bracket == '"':
            candidates.append(os.path.join(os.path.dirname(including), name))
        candidates += [os.path.join(r, name) for r in self.include_roots]
        for candidate in candidates:
            if os.path.isfile(candidate):
                return os.path.normpath(candidate)
        return None

    def qt(self, name):
        """The Qt modules (as targets, Qt6::Gui) that hold the header."""
        first = name.split("/")[0]
        if "/" in name and first in self.qt_modules:
            return [qt_target(first)]
        return [
            qt_target(m) for m in self.qt_modules
            if os.path.isfile(os.path.join(self.qt_include, m, name))
        ]


def qt_target(module):
    return "Qt6::" + module[2:]


def third_party(name):
    return THIRD_PARTY.get(name.split("/")[0])


def includes_of(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1), m.group(2)


def shown(bracket, name):
    return f'"{name}"' if bracket == '"' else f"<{name}>"


def source_files(folder):
    for directory, dirs, files in os.walk(folder):
        dirs.sort()
        for f in sorted(files):
            if f.endswith(SOURCE_SUFFIXES):
                yield os.path.join(directory, f)


def check_includes(table, resolver, root, targets=None):
    faults = []
    rel = lambda p: os.path.relpath(p, root).replace(os.sep, "/")

    # Which target builds a file outside the table's folders (from the link data).
    built_by = {}
    if targets:
        for target in targets.values():
            for source in target.sources:
                built_by.setdefault(source, []).append(target.name)

    def owner(path):
        """The library of the table that holds the file, else the libraries of the build that do."""
        libraries = table.libraries_of(rel(path))
        if libraries:
            return libraries
        return [t for t in built_by.get(path, []) if targets[t].is_library]

    def check_file(path, users):
        """users: [(name, allowed names, verb)] for whoever compiles the file."""
        for number, bracket, name in includes_of(path):
            header = resolver.project_file(path, bracket, name)
            if header:
                what = owner(header)
                if not what:
                    if rel(header).startswith("src/"):
                        faults.append(f"{rel(path)}:{number}: {shown(bracket, name)} is in no "
                                      "library's folder of the layer table")
                    continue
            else:
                what = resolver.qt(name) or ([third_party(name)] if third_party(name) else [])
                if not what:
                    continue  # the C++ or C library, the system's, or a generated file
            for user, allowed, verb in users:
                if what[0] == user or any(w in allowed for w in what):
                    continue
                faults.append(
                    f"{rel(path)}:{number}: {shown(bracket, name)} is {what[0]}, which {user} "
                    f"{verb}")

    # The files of the table's folders (src/ whole: each of its files belongs to a library).
    src = os.path.join(root, "src")
    walked = []
    for top in sorted({"src"} | {table_top(segments) for segments, _ in table.folders}):
        for path in source_files(os.path.join(root, top)):
            if path not in walked:
                walked.append(path)
    for path in walked:
        libraries = table.libraries_of(rel(path))
        if not libraries:
            if path.startswith(src + os.sep):
                faults.append(f"{rel(path)}: in no library's folder of the layer table")
            continue
        builders = []
        if targets:
            builders = [t for t in built_by.get(path, []) if targets[t].is_library]
        # In a folder that several libraries share, a file is held to the one that builds it.
        users = [b for b in builders if b in libraries] if len(libraries) > 1 else []
        if not users:
            users = libraries[:1] if len(libraries) == 1 else libraries
        if len(users) == 1:
            check_file(path, [(users[0], table.allowed(users[0]), "may not use")])
        else:
            allowed = set().union(*(table.allowed(u) for u in users))
            check_file(path, [(users[0], allowed, "may not use")])
        if targets and any(library in targets for library in libraries):
            # The table and the build agree on who builds the file.
            if builders and not any(library in builders for library in libraries):
                faults.append(f"{rel(path)}: the layer table puts it in {libraries[0]}, but "
                              f"{', '.join(builders)} builds it")

    if targets:
        for library in table.order:
            target = targets.get(library)
            if not target:
                continue
            for source in target.sources:
                if source.startswith(root + os.sep):
                    holders = table.libraries_of(rel(source))
                    holder = holders[0] if holders else None
                    if library not in holders:
                        faults.append(
                            f"{rel(source)}: {library} builds it, but the layer table puts it in "
                            f"{holder or 'no library'}")
        # Files of other targets (tests, benchmarks, tools): what they include, their target
        # links.
        checked = set()
        linked = {}
        for target in sorted(targets.values(), key=lambda t: t.name):
            if target.name in table.may_use:
                continue
            for source in target.sources:
                if source.startswith(src + os.sep) or not source.startswith(root + os.sep):
                    continue
                if not source.endswith(SOURCE_SUFFIXES) or not os.path.isfile(source):
                    continue
                if source in checked:
                    continue
                checked.add(source)
                users = []
                for t in built_by[source]:
                    if t not in table.may_use:
                        if t not in linked:
                            linked[t] = set(closure(targets, t)) | {t}
                        users.append((t, linked[t], "does not link"))
                check_file(source, users)
    return sorted(set(faults), key=faults.index)


def table_top(segments):
    """The folder above a table folder's first wildcard (src/outputs for src/outputs/*/ui)."""
    top = []
    for segment in segments:
        if any(c in segment for c in "*?["):
            break
        top.append(segment)
    return "/".join(top)


def default_qt_include():
    try:
        out = subprocess.run(["qtpaths6", "--query", "QT_INSTALL_HEADERS"], capture_output=True,
                             text=True, check=True).stdout.strip()
        if out:
            return out
    except (OSError, subprocess.CalledProcessError):
        pass
    return "/usr/include/x86_64-linux-gnu/qt6"


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.dirname(here), help="the source root")
    parser.add_argument("--table", help="the page holding the table (docs/DEVELOPING.md)")
    parser.add_argument("--links", help="the targets file kestrune_check_layers writes")
    parser.add_argument("--qt-include", help="Qt's include folder (qtpaths6 tells by default)")
    parser.add_argument("--check", choices=["includes", "links", "all"], default="all")
    parser.add_argument("--stamp", help="a file touched when the checks pass")
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    table_path = args.table or os.path.join(root, "docs", "DEVELOPING.md")
    try:
        table = read_table(table_path)
        targets = read_links(args.links) if args.links else None
        faults = []
        if args.check in ("links", "all"):
            if targets is None:
                if args.check == "links":
                    raise Failure("the link check needs --links (written when CMake configures)")
            else:
                faults += check_links(table, targets)
        if args.check in ("includes", "all"):
            resolver = Resolver(root, args.qt_include or default_qt_include(), ["src", "tests"])
            faults += check_includes(table, resolver, root, targets)
    except Failure as failure:
        print(f"layer check: {failure}", file=sys.stderr)
        return 2
    if faults:
        for fault in faults:
            print(fault)
        counted = "1 fault" if len(faults) == 1 else f"{len(faults)} faults"
        print(f"layer check: {counted} (the layers: {os.path.relpath(table_path, root)}, "
              "section Layers)")
        return 1
    if args.stamp:
        with open(args.stamp, "w", encoding="utf-8"):
            pass
    print(f"layer check: {args.check}: as the table says")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
