#!/usr/bin/env python3
"""Refuses a string literal holding a Cyrillic letter in the program's code.

Texts the user sees come from the language files (resources/rus, resources/ukr, resources/eng), so
that the program speaks each language it ships. A literal that is data and not a text for the user
(a keyword compared with stored data, a table that spells or parses words of one language) stays,
named in tools/literals.allow with its reason, one line each:

    path  # why the whole file keeps its literals
    path: "literal"  # why this literal stays

Comments do not count, nor tests (tests/ folders), the demo (program/demo/) and the language files.

Usage: literals.py [--list | --self-test] [ROOT]. Without --list it fails (exit 1) on a literal that
the list does not cover and on a line of the list that covers none, printing the lines to change.
"""

import os
import re
import sys

FOLDERS = ["platform", "base", "database", "server", "outside", "data", "sheets", "dialogs", "program", "resources"]
SKIP_DIRS = {"tests"}
SKIP_PATHS = ("program/demo/",)
ALLOW = "tools/literals.allow"
CYRILLIC = re.compile("[\u0400-\u04ff]")


def literals(text):
    """The string literals of C++ code with their line numbers: (line, text between the quotes).
    Comments are skipped; character literals and digit separators are not taken for strings."""
    found = []
    i, n, line = 0, len(text), 1
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += text.count("\n", i, end)
            i = end
        elif re.match(r'(u8|u|U|L)?R"', text[i:i + 4]) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            q = text.index('"', i)
            paren = text.find("(", q)
            if paren < 0:
                i = q + 1
                continue
            delim = ")" + text[q + 1:paren] + '"'
            end = text.find(delim, paren)
            end = n if end < 0 else end
            found.append((line, text[paren + 1:end]))
            line += text.count("\n", i, end)
            i = end + len(delim)
        elif c == '"':
            j = i + 1
            while j < n and text[j] != '"' and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            found.append((line, text[i + 1:j]))
            i = j + 1
        elif c == "'" and not digit_separator(text, i):
            j = i + 1
            while j < n and text[j] != "'" and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
        else:
            i += 1
    return found


def digit_separator(text, i):
    """Whether the quote at i separates the digits of a number (1'000'000)."""
    j = i
    while j > 0 and (text[j - 1].isalnum() or text[j - 1] in "'."):
        j -= 1
    return j < i and text[j].isdigit()


def cyrillic(text):
    return [(line, lit) for line, lit in literals(text) if CYRILLIC.search(lit)]


def sources(root):
    for folder in FOLDERS:
        base = os.path.join(root, folder)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames[:] = sorted(d for d in dirnames if d not in SKIP_DIRS)
            for f in sorted(filenames):
                if not f.endswith((".cpp", ".h", ".hpp", ".cc")):
                    continue
                rel = os.path.relpath(os.path.join(dirpath, f), root).replace(os.sep, "/")
                if rel.startswith(SKIP_PATHS):
                    continue
                yield rel


def scan(root):
    """{path: [(line, literal)]} of every file holding a Cyrillic literal."""
    found = {}
    for rel in sources(root):
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            hits = cyrillic(f.read())
        if hits:
            found[rel] = hits
    return found


def read_allow(path):
    """{key: raw line}; a key is a path, or `path: "literal"`."""
    entries = {}
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            text = raw.strip()
            if not text or text.startswith("#"):
                continue
            m = re.match(r'([^\s:#]+)(?::\s*"((?:[^"\\]|\\.)*)")?\s*(#\s*(.*))?$', text)
            if not m or not (m.group(4) or "").strip():
                print(f"{ALLOW}:{number}: needs `path` or `path: \"literal\"` and `# reason`: {text}")
                entries[("?", number)] = raw.rstrip("\n")
                continue
            key = (m.group(1), m.group(2))
            if key in entries:
                print(f"{ALLOW}:{number}: listed twice: {text}")
            entries[key] = raw.rstrip("\n")
    return entries


def compare(found, allow):
    """(uncovered [(path, line, literal)], stale [raw lines])."""
    used = set()
    uncovered = []
    for path, hits in sorted(found.items()):
        if (path, None) in allow:
            used.add((path, None))
            continue
        for line, lit in hits:
            if (path, lit) in allow:
                used.add((path, lit))
            else:
                uncovered.append((path, line, lit))
    stale = [raw for key, raw in allow.items() if key not in used]
    return uncovered, stale


# The scanner's own cases: code, and the Cyrillic literals it must find (and nothing else).
SELF_TEST = [
    ('QString t = "Счёт";', ["Счёт"]),
    ('auto a = QStringLiteral("Дата %1"), b = u"Сумма"_qs;', ["Дата %1", "Сумма"]),
    ('const char* r = R"x(Итог "всего")x";', ['Итог "всего"']),
    ('f("a \\" б");', ['a \\" б']),
    ('f(tr("Ok"), "Отмена");', ["Отмена"]),
    # Not literals: comments, characters, digit separators, Latin text.
    ('// "Счёт"\n/* "Дата" */ int n = 1\'000; char c = \'"\'; f("plain");', []),
    ('f("x"); // "Комментарий"', []),
]

# Allow-list cases: a probe of files, the list, and what must be left uncovered / stale.
ALLOW_TEST = [
    ({"a.cpp": [(1, "Да")]}, {}, [("a.cpp", 1, "Да")], []),
    ({"a.cpp": [(1, "Да"), (2, "Нет")]}, {("a.cpp", None): "a.cpp  # table"}, [], []),
    ({"a.cpp": [(1, "Да"), (2, "Нет")]}, {("a.cpp", "Да"): 'a.cpp: "Да"  # key'}, [("a.cpp", 2, "Нет")], []),
    ({}, {("b.cpp", None): "b.cpp  # gone"}, [], ["b.cpp  # gone"]),
]


def self_test():
    failures = 0
    for code, expected in SELF_TEST:
        got = [lit for _, lit in cyrillic(code)]
        if got != expected:
            failures += 1
            print(f"literals self-test: {code!r}\n  found    {got}\n  expected {expected}")
    for found, allow, uncovered, stale in ALLOW_TEST:
        got = compare(found, allow)
        if got != (uncovered, stale):
            failures += 1
            print(f"literals self-test: {found} with {allow}\n  got      {got}\n  expected {(uncovered, stale)}")
    return 1 if failures else 0


def main(argv):
    if "--self-test" in argv:
        return self_test()
    args = [a for a in argv if not a.startswith("--")]
    root = os.path.abspath(args[-1] if args else os.path.join(os.path.dirname(__file__), ".."))
    found = scan(root)
    if "--list" in argv:
        for path, hits in sorted(found.items()):
            for line, lit in hits:
                print(f'{path}:{line}: "{lit}"')
        return 0
    allow = read_allow(os.path.join(root, ALLOW))
    uncovered, stale = compare(found, allow)
    if any(key[0] == "?" for key in allow):
        return 1
    if not uncovered and not stale:
        total = sum(len(h) for h in found.values())
        print(f"literals: {total} Cyrillic literals in {len(found)} files, each covered by {ALLOW}")
        return 0
    if uncovered:
        print("Cyrillic literals in program code. Move a text the user sees into the language files\n"
              "(resources/rus, resources/ukr, resources/eng) and load it by its id; or, if it is data\n"
              f"(a stored name, a parse keyword), add a line to {ALLOW} with the reason:")
        for path, line, lit in uncovered:
            print(f'  + {path}: "{lit}"  # (why)    [{path}:{line}]')
    if stale:
        print(f"Lines of {ALLOW} that cover no literal any more; remove them:")
        for raw in stale:
            print(f"  - {raw}")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
