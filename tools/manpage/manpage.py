#!/usr/bin/python3
"""Turns a program's page source (docs/man/<program>.1.md) into its man page (troff) and into the
text its --help prints, so that the two cannot say different things.

  manpage.py man SOURCE OUT       writes the man page
  manpage.py help SOURCE          prints the --help text
  manpage.py header SOURCE OUT    writes a C++ header holding the --help text (kHelpText)

The source is a small part of Markdown: a title line "# name(section) -- summary", "## SECTION"
headings, paragraphs, and items "- `term`: text" (continued on lines indented by two blanks);
`code` is bold, *words* are italic.
"""
import re
import sys
import textwrap


def parse(path):
    """Returns (name, section, summary, [(heading, [block])]) where a block is ("p", text) or
    ("item", term, text)."""
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"<!--.*?-->", "", f.read(), flags=re.S)
    lines = text.split("\n")
    title = re.match(r"^# (\S+)\((\d)\) -- (.+)$", lines[0])
    if not title:
        raise SystemExit(f"{path}: the first line is not '# name(section) -- summary'")
    sections = []
    blocks = None
    current = None  # the block lines are added to
    for line in lines[1:]:
        if line.startswith("## "):
            blocks = []
            sections.append((line[3:].strip(), blocks))
            current = None
        elif not line.strip():
            current = None
        elif blocks is None:
            raise SystemExit(f"{path}: text before the first section: {line!r}")
        elif line.startswith("- "):
            item = re.match(r"^- (.+?): (.*)$", line)
            if not item:
                raise SystemExit(f"{path}: an item without 'term: text': {line!r}")
            current = ["item", item.group(1), item.group(2)]
            blocks.append(current)
        elif current is not None and (current[0] == "p" or line.startswith("  ")):
            current[-1] += " " + line.strip()
        else:
            current = ["p", line.strip()]
            blocks.append(current)
    return title.group(1), title.group(2), title.group(3), sections


def plain(text):
    """The text as --help prints it: the marks removed."""
    return re.sub(r"\*([^*]+)\*", r"\1", text.replace("`", ""))


def help_text(path):
    name, _, summary, sections = parse(path)
    out = []
    for heading, blocks in sections:
        if heading == "SYNOPSIS":
            for i, block in enumerate(blocks):
                out.append(("Usage: " if i == 0 else "   or: ") + plain(block[1]))
            out.append("")
            out.append(f"{name}: {summary}.")
        elif heading == "OPTIONS":
            out.append("")
            out.append("Switches:")
            for block in blocks:
                if block[0] == "item":
                    out.append("  " + plain(block[1]))
                    out += textwrap.wrap(plain(block[2]), 78, initial_indent=" " * 6, subsequent_indent=" " * 6)
        elif heading == "EXIT STATUS":
            out.append("")
            out.append("Exit status:")
            for block in blocks:
                if block[0] == "item":
                    out += textwrap.wrap(plain(block[2]), 78, initial_indent=f"  {plain(block[1])}  ",
                                         subsequent_indent=" " * 5)
    out.append("")
    out.append(f"The manual page {name}(1) says more: the files, the environment and the signals.")
    return "\n".join(out) + "\n"


def troff_escape(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return text


def troff_inline(text):
    parts = re.split(r"(`[^`]*`)", text)
    out = ""
    for part in parts:
        if part.startswith("`") and part.endswith("`") and len(part) >= 2:
            out += "\\fB" + troff_escape(part[1:-1]) + "\\fR"
        else:
            escaped = troff_escape(part)
            out += re.sub(r"\*([^*]+)\*", r"\\fI\1\\fR", escaped)
    return out


def troff_line(text):
    """One input line: a line starting with a dot or an apostrophe would be taken as a request."""
    line = troff_inline(text)
    return "\\&" + line if line[:1] in (".", "'") else line


def man_page(path):
    name, section, summary, sections = parse(path)
    out = [f'.TH {name.upper()} {section} "" "Kestrune" "User Commands"', ".SH NAME",
           f"{name} \\- {troff_escape(summary)}"]
    for heading, blocks in sections:
        out.append(f".SH {heading}")
        for block in blocks:
            if block[0] == "p":
                out += [".PP", troff_line(block[1])]
            else:
                out += [".TP", troff_line(block[1]), troff_line(block[2])]
    return "\n".join(out) + "\n"


def main(argv):
    if len(argv) == 2 and argv[0] == "help":
        sys.stdout.write(help_text(argv[1]))
    elif len(argv) == 3 and argv[0] == "man":
        with open(argv[2], "w", encoding="utf-8") as f:
            f.write(man_page(argv[1]))
    elif len(argv) == 3 and argv[0] == "header":
        text = help_text(argv[1])
        with open(argv[2], "w", encoding="utf-8") as f:
            f.write("// Written by tools/manpage/manpage.py from " + argv[1].split("/")[-1] + "; do not edit.\n")
            f.write("#pragma once\n")
            f.write('inline constexpr char kHelpText[] = R"kestrunehelp(' + text + ')kestrunehelp";\n')
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
