#!/usr/bin/python3
"""Checks, for each program given as name=path: `--help` prints what its page source says and
`--version` its version, both exiting 0 without a display; the man page built beside it is what
the same source gives; and the switch table of docs/main-program.md names the switches of
olvanekiv4's source, no more and no fewer."""
import gzip
import os
import re
import subprocess
import sys

source_dir, version = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(source_dir, "tools", "manpage"))
import manpage  # noqa: E402

failures = []


def expect(condition, what):
    if not condition:
        failures.append(what)


# No display and no platform: a window would make Qt give up at once.
env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
for spec in sys.argv[3:]:
    name, program = spec.split("=", 1)
    page_source = os.path.join(source_dir, "docs", "man", name + ".1.md")
    for switch, want in (("--help", manpage.help_text(page_source)), ("--version", f"{name} {version}\n")):
        run = subprocess.run([program, switch], env=env, capture_output=True, text=True, timeout=20)
        expect(run.returncode == 0, f"{name} {switch} exited {run.returncode}: {run.stderr}")
        expect(run.stdout == want, f"{name} {switch} printed:\n{run.stdout}\ninstead of:\n{want}")
        expect(run.stderr == "", f"{name} {switch} wrote to stderr: {run.stderr}")
    # The Windows-style switches around it do not change the answer.
    run = subprocess.run([program, "/SILENT", "--version", "/DEBUG"], env=env, capture_output=True, text=True,
                         timeout=20)
    expect(run.returncode == 0 and run.stdout == f"{name} {version}\n", f"{name} /SILENT --version /DEBUG: {run}")
    built = os.path.join(os.path.dirname(program), name + "_page", name + ".1.gz")
    with gzip.open(built, "rt", encoding="utf-8") as f:
        expect(f.read() == manpage.man_page(page_source), f"{built} is not what {page_source} gives")


def switch_words(text):
    return set(re.findall(r"`(/[A-Za-z]+)", text))


_, _, _, sections = manpage.parse(os.path.join(source_dir, "docs", "man", "olvanekiv4.1.md"))
options = dict(sections)["OPTIONS"]
in_source = set()
for block in options:
    in_source |= switch_words(block[1])
with open(os.path.join(source_dir, "docs", "main-program.md"), encoding="utf-8") as f:
    document = f.read()
table = document.split("## Command line", 1)[1].split("\n## ", 1)[0]
in_document = set()
for line in table.splitlines():
    if line.startswith("| `"):
        in_document |= switch_words(line.split("|")[1])
expect(in_source == in_document,
       f"docs/main-program.md lists {sorted(in_document)}, docs/man/olvanekiv4.1.md {sorted(in_source)}")

for failure in failures:
    print("FAIL:", failure)
print(f"{len(failures)} failure(s)")
sys.exit(1 if failures else 0)
