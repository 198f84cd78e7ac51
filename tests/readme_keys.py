"""The keys the read-mes list are those of the editor's F1 box.

The box's list is keylist in src/core/keys.cpp; the read-mes are README.md
(its "Keys" section), the players' read-me of the Linux package
(doc/pado-readme.md) and that of the Windows folder (doc/pado-readme.txt).
Each names the keys in its own words in the first column of a table, so
the column's key names are compared, as a set, with the box's: a key
that the box lists and a read-me leaves out (F1 among them), or one a
read-me still lists after the box dropped it, is named.

    python3 readme_keys.py SOURCE_DIR
"""

import re
import sys
from pathlib import Path


def boxkeys(source):
    """The key names of the F1 box: its lines before the mouse's, each
    "NAME, NAME: what it does"."""
    text = source.read_text(encoding="utf-8")
    match = re.search(r"keylist\s*=\s*((?:\s*\"(?:[^\"\\]|\\.)*\")+)\s*;", text)
    if not match:
        sys.exit(f"FAIL: no keylist in {source}")
    literal = "".join(re.findall(r"\"((?:[^\"\\]|\\.)*)\"", match.group(1)))
    lines = literal.replace("\\n", "\n").split("\n\n")[0].split("\n")
    if lines[0] != "Keys":
        sys.exit(f"FAIL: the key list in {source} does not start with its heading: {lines[0]!r}")
    names = set()
    for line in lines[1:]:
        keys, colon, _ = line.partition(": ")
        if not colon:
            sys.exit(f"FAIL: a line of the key list names no key: {line!r}")
        names.update(splitkeys(keys))
    # The box spells out the two keys that stand for themselves elsewhere.
    return {{"Plus": "+", "Minus": "-"}.get(name, name) for name in names}


def splitkeys(cell):
    """The key names of a table's key cell: backquotes, a remark in
    parentheses and the spaces around a "+" between two words go; the
    names are separated by commas or "or"."""
    cell = cell.replace("`", "")
    cell = re.sub(r"\([^)]*\)", "", cell)
    cell = re.sub(r"(\w) \+ (\w)", r"\1+\2", cell)
    return {name.strip() for name in re.split(r",| or ", cell) if name.strip()}


def section(text, heading, document):
    """The lines of a document's section, from its heading to the next."""
    lines = text.split("\n")
    for start, line in enumerate(lines):
        if heading(lines, start):
            break
    else:
        sys.exit(f"FAIL: {document} has no section of keys")
    end = start + 1
    while end < len(lines) and not heading(lines, end, any_heading=True):
        end += 1
    return lines[start + 1 : end]


def markdownkeys(path, level):
    """The first column of the table of keys in a Markdown document."""
    def heading(lines, index, any_heading=False):
        line = lines[index]
        if any_heading:
            return re.match(r"#{1,%d} " % level, line) is not None
        return line == "#" * level + " Keys"

    names = set()
    for line in section(path.read_text(encoding="utf-8"), heading, path):
        if not line.startswith("|"):
            continue
        cell = line.split("|")[1].strip()
        if cell == "Key" or set(cell) <= set("-: "):
            continue
        names.update(splitkeys(cell))
    return names


def textkeys(path):
    """The first column of the key list in the plain-text read-me: what a
    line that starts at the margin holds before a gap of two spaces."""
    def heading(lines, index, any_heading=False):
        underlined = (index + 1 < len(lines) and lines[index + 1].startswith("---")
                      and len(lines[index + 1].strip("-")) == 0)
        return underlined and (any_heading or lines[index] == "Keys")

    names = set()
    for line in section(path.read_text(encoding="utf-8"), heading, path)[1:]:
        if not line or line[0] == " " or "  " not in line:
            continue
        names.update(splitkeys(re.split(r"  +", line)[0]))
    return names


def main():
    root = Path(sys.argv[1])
    expected = boxkeys(root / "src/core/keys.cpp")
    if "F1" not in expected:
        sys.exit("FAIL: the key list does not name F1, the key that shows it")
    documents = {
        "README.md": markdownkeys(root / "README.md", 3),
        "doc/pado-readme.md": markdownkeys(root / "doc/pado-readme.md", 2),
        "doc/pado-readme.txt": textkeys(root / "doc/pado-readme.txt"),
    }
    faults = []
    for document, names in documents.items():
        if names - expected:
            faults.append(f"{document} lists keys the F1 box does not: {sorted(names - expected)}")
        if expected - names:
            faults.append(f"{document} leaves out keys of the F1 box: {sorted(expected - names)}")
    if faults:
        sys.exit("FAIL: " + "\nFAIL: ".join(faults))
    print(f"the read-mes list the F1 box's keys: {', '.join(sorted(expected))}")


main()
