"""The save's invariants read the same in the map and in the code.

doc/ARCHITECTURE.md lists them under "The save's invariants"; the comment
above the save in src/files/save.cpp lists them again for whoever changes
the save. Each list's items are compared word for word (line breaks,
comment marks and Markdown's backquotes aside), so an invariant changed,
added or dropped in one place and not the other is named.

    python3 architecture_invariants.py SOURCE_DIR
"""

import re
import sys
from pathlib import Path


def items(lines, where):
    """The numbered items of a list, each as one line of words."""
    found = []
    for line in lines:
        start = re.match(r"(\d+)\. (.*)", line)
        if start:
            if int(start.group(1)) != len(found) + 1:
                sys.exit(f"FAIL: item {start.group(1)} of {where} is out of order")
            found.append(start.group(2))
        elif found and line:
            found[-1] += " " + line
        elif found:
            break
    if not found:
        sys.exit(f"FAIL: no numbered list in {where}")
    return [" ".join(item.replace("`", "").split()) for item in found]


def maplist(path):
    text = path.read_text(encoding="utf-8")
    _, heading, rest = text.partition("## The save's invariants\n")
    if not heading:
        sys.exit(f"FAIL: {path} has no section \"The save's invariants\"")
    lines = [line.strip() for line in rest.split("\n## ")[0].splitlines()]
    return items(lines, path)


def codelist(path):
    lines = path.read_text(encoding="utf-8").splitlines()
    try:
        first = next(i for i, line in enumerate(lines) if "The save's invariants" in line)
    except StopIteration:
        sys.exit(f"FAIL: {path} has no comment \"The save's invariants\"")
    comment = []
    for line in lines[first + 1:]:
        if not line.startswith("//"):
            break
        comment.append(line[2:].strip())
    return items(comment, path)


def main():
    source = Path(sys.argv[1])
    documented = maplist(source / "doc" / "ARCHITECTURE.md")
    coded = codelist(source / "src" / "files" / "save.cpp")
    failed = False
    for number in range(max(len(documented), len(coded))):
        inmap = documented[number] if number < len(documented) else "(none)"
        incode = coded[number] if number < len(coded) else "(none)"
        if inmap != incode:
            failed = True
            print(f"FAIL: invariant {number + 1} differs:\n  map:  {inmap}\n  code: {incode}")
    if failed:
        sys.exit(1)
    print(f"ok: {len(documented)} invariants, the same in both")


main()
