#!/usr/bin/env python3
"""Checks that each command, string, message and update-hint number has one name in the tree.

A number is named once, in the register of the lowest layer that uses it, and every user includes
that register (docs/ARCHITECTURE.md, "Message and command numbers"). The kinds are kept apart:
a command and the prompt string of the same number (ID_X and IDS_X) are the class library's
pairing, not two names. Range bounds (NAME_FIRST, NAME_LAST) name a member's number on purpose.
Control and dialog ids (IDC_, IDD_) belong to their dialog and may repeat across dialogs.

Usage: idnames.py [--list] [--self-test] ROOT
Fails on a number of one kind with more than one name, or with one name defined in more than one
file, unless tools/idnames.allow names it with its reason; and on a line of that list that no
longer matches.
"""
import collections
import os
import re
import sys

KINDS = (  # prefix -> kind; the longest prefix wins
    ("AFX_IDS_", "string"),
    ("IDS_", "string"),
    ("ID_", "command"),
    ("HINT_", "hint"),
    ("WM_ZEM_", "message"),
)
DEFINITION = re.compile(
    r"#\s*define\s+([A-Z][A-Z0-9_]*)\s+\(?\s*(0x[0-9A-Fa-f]+|\d+)\b"
    r"|\b([A-Za-z_]\w*)\s*(?:=|\{)\s*(0x[0-9A-Fa-f]+|\d+)\s*\}?\s*(?=[,;}]|$)")


def kind_of(name):
    for prefix, kind in KINDS:
        if name.startswith(prefix):
            return kind
    return None


def definitions(path, text):
    """Yields (kind, number, name) for each id defined in the text."""
    for line in text.split("\n"):
        code = line.split("//")[0].rstrip()
        for m in DEFINITION.finditer(code):
            name = m.group(1) or m.group(3)
            kind = kind_of(name)
            if kind is None or name.endswith(("_FIRST", "_LAST")):
                continue
            yield kind, int(m.group(2) or m.group(4), 0), name


def scan(files):
    """files: iterable of (path, text). Returns {(kind, number): {name: set(paths)}}."""
    found = collections.defaultdict(lambda: collections.defaultdict(set))
    for path, text in files:
        for kind, number, name in definitions(path, text):
            found[(kind, number)][name].add(path)
    return found


def problems(found):
    """Returns {(kind, number): description} of the numbers named more than once."""
    out = {}
    for key, names in sorted(found.items()):
        if len(names) > 1 or any(len(paths) > 1 for paths in names.values()):
            out[key] = "; ".join(f"{n} ({', '.join(sorted(p))})" for n, p in sorted(names.items()))
    return out


def read_allow(path):
    """Lines `kind number: NAME NAME ...  # why`. Returns {(kind, number): set(names)}."""
    allow = {}
    for line in open(path, encoding="utf-8"):
        line = line.split("#")[0].strip()
        if not line:
            continue
        head, _, names = line.partition(":")
        kind, number = head.split()
        allow[(kind, int(number))] = set(names.split())
    return allow


def sources(root):
    """The .h and .cpp files of the tree, outside build folders, bench/ and fuzz/."""
    for dirpath, dirnames, filenames in os.walk(root):
        rel = os.path.relpath(dirpath, root)
        dirnames[:] = sorted(d for d in dirnames if not d.startswith((".", "build"))
                             and not (rel == "." and d in ("bench", "fuzz")))
        for name in sorted(filenames):
            if name.endswith((".h", ".cpp")):
                path = os.path.normpath(os.path.join(rel, name))
                with open(os.path.join(dirpath, name), encoding="utf-8", errors="replace") as f:
                    yield path, f.read()


def self_test():
    cases = [
        # (files, numbers that must be reported)
        ([("a.h", "enum : UINT { ID_A = 30001, IDS_A = 30001 };")], []),
        ([("a.h", "enum : UINT {\n    ID_A = 30001,\n};"), ("b.h", "constexpr UINT ID_B = 30001;")],
         [("command", 30001)]),
        ([("a.h", "#define IDS_X 28000"), ("b.cpp", "enum : UINT { IDS_X = 28000 };")],
         [("string", 28000)]),
        ([("a.h", "ID_VIEW_FIRST = 30815,\nID_VIEW_FOLDERS = 30815, // first view")], []),
        ([("a.h", "IDC_EDIT = 1001,"), ("b.h", "IDC_LIST = 1001,")], []),
        ([("a.h", "// ID_OLD = 30002 was here\nID_NEW = 30002,")], []),
    ]
    failed = 0
    for files, expected in cases:
        got = sorted(problems(scan(files)))
        if got != sorted(expected):
            failed += 1
            print(f"self-test: {files} gave {got}, expected {expected}")
    print(f"{len(cases) - failed} passed, {failed} failed")
    return 1 if failed else 0


def main(argv):
    if "--self-test" in argv:
        return self_test()
    root = argv[-1] if len(argv) > 1 and not argv[-1].startswith("--") else "."
    found = problems(scan(sources(root)))
    if "--list" in argv:
        for (kind, number), text in found.items():
            print(f"{kind} {number}: {text}")
        return 0
    allow = read_allow(os.path.join(root, "tools", "idnames.allow"))
    status = 0
    for key, text in found.items():
        names = set(re.findall(r"([A-Z_][A-Z0-9_]*) \(", text))
        if allow.get(key) != names:
            print(f"named more than once: {key[0]} {key[1]}: {text}")
            print(f"  give it one name in its lowest register, or add to tools/idnames.allow: "
                  f"{key[0]} {key[1]}: {' '.join(sorted(names))}  # why")
            status = 1
    for key in allow:
        if key not in found:
            print(f"tools/idnames.allow names {key[0]} {key[1]}, which has one name now: remove the line")
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
