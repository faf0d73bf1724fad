#!/usr/bin/env python3
"""Checks that docs/*.md name only what is in the tree.

A path the documents write (a word that starts with one of the tree's top folders, as
`database/record.h` or platform/core/context.h, in backticks or not) must be a file or a folder of
the tree; a placeholder in it (`<area>/tests/`, `*.cmake`) matches any name. Every name in
backticks (`CWorkArea`, `extAreaHook(&CItemFactories::units)`, `ID_LIST_ADD`) must stand as a word
in a file git tracks outside the documents (the sources, CMake files, scripts). A backticked text
with a space in it is a phrase (`-Wall -Wextra`, a command line), checked word by word the same.
A member named through its owner (`A::b`, `A().b`, `f<A>().b`) must be declared in the owner's
body or a base's (a function's: in the header that declares it), so that a member named on the
wrong class is refused, not only a word that is nowhere; an owner the tree does not declare (`QWidget::grab`) is not checked this way.

Usage: docnames.py [--self-test] ROOT
Fails, naming the document, its line and the name, on each name the tree does not have. A name
that is plainly not code goes on ALLOWED below, with the reason.
"""
import glob
import os
import re
import subprocess
import sys

# Names the documents write in backticks that are not the tree's own, and why.
ALLOWED = {
    # Build-time names: what the build folder holds, made by the build, not tracked.
    "build": "the build folder (cmake -B build)",
    # Names of other programs and their options, quoted as the reader types them.
    "ldd": "the system's tool that lists a program's libraries",
    "dlopen": "the C library's call, named to say how a library is loaded",
    # The type prefixes the member-naming rule speaks of: parts of names, not names.
    "m_str": "a type prefix of the naming rule",
    "m_n": "a type prefix of the naming rule",
    "m_dw": "a type prefix of the naming rule",
}

WORD = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
BACKTICK = re.compile(r"`([^`\n]+)`")
# Text that does not name anything: numbers, options, placeholders.
PLACEHOLDER = re.compile(r"<[^>]*>")


def tracked(root):
    out = subprocess.run(["git", "-C", root, "ls-files", "-z"], check=True, capture_output=True).stdout
    return [p for p in out.decode().split("\0") if p]


def tree_words(root, files):
    words = set()
    for path in files:
        if path.endswith(".md") or path.startswith("resources/") and not path.endswith((".h", ".cpp", ".txt")):
            continue
        try:
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                words.update(WORD.findall(f.read()))
        except OSError:
            continue
    return words


SOURCE = (".h", ".hpp", ".cpp", ".cc")
# `A::b`, `A().b`, `f<A>().b`: the owner and the member.
QUALIFIED = re.compile(r"\b([A-Za-z_]\w*)::(~?[A-Za-z_]\w*)")
CALLED = re.compile(r"\b([A-Za-z_]\w*)(?:<\s*([A-Za-z_][\w:]*)\s*>)?\(\)\.([A-Za-z_]\w*)")


def body_end(text, start):
    """The index after the brace that closes the one at start."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return i + 1
    return len(text)


def declaring_files(root, files):
    """For each name the sources declare, what declares its members: the words of each body of a
    type or a namespace, with its bases; for a function, the words of the header declaring it."""
    type_def = re.compile(r"\b(?:class|struct|union|enum(?:\s+class)?|namespace)\s+(?:\[\[[^\]]*\]\]\s*)?"
                          r"(?:[A-Z_]+_EXPORT\s+)?([A-Za-z_]\w*)\s*(?:final\s*)?(:[^;{()]*)?\{")
    function_decl = re.compile(r"^[ \t]*(?:[\w:<>,]+[ \t*&]+)+([A-Za-z_]\w*)\s*\(", re.M)
    owners = {}
    for path in files:
        if not path.endswith(SOURCE):
            continue
        try:
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            continue
        for m in type_def.finditer(text):
            body = text[m.end() - 1:body_end(text, m.end() - 1)]
            bases = WORD.findall(m.group(2) or "")
            owners.setdefault(m.group(1), []).append((set(WORD.findall(body)), bases))
        if path.endswith((".h", ".hpp")):
            words = None
            for m in function_decl.finditer(text):
                words = words or set(WORD.findall(text))
                owners.setdefault(m.group(1), []).append((words, []))
    return owners


def declares(owners, owner, member, depth=0):
    """Whether a body of owner, or of one of its bases, names member."""
    for words, bases in owners.get(owner, []):
        if member in words:
            return True
        if depth < 8 and any(declares(owners, base, member, depth + 1) for base in bases if base != owner):
            return True
    return False


def member_problems(span, owners):
    """The members of a backticked text that no declaration of their owner declares."""
    pairs = [(m.group(1), m.group(2).lstrip("~")) for m in QUALIFIED.finditer(span)]
    pairs += [(m.group(2).split("::")[-1] if m.group(2) else m.group(1), m.group(3)) for m in CALLED.finditer(span)]
    problems = []
    for owner, member in pairs:
        if owners.get(owner) and not declares(owners, owner, member):
            problems.append(f"`{span}`: {member} is not declared where {owner} is")
    return problems


def path_exists(root, path, folders):
    path = path.rstrip(".,;:)")
    first = path.split("/", 1)[0]
    if first in ALLOWED:
        return True
    pattern = PLACEHOLDER.sub("*", path)
    pattern = pattern.replace("...", "*")
    if any(c in pattern for c in "*?["):
        return bool(glob.glob(os.path.join(root, pattern)))
    # a source named without its extension (platform/oledb/serverpool) is its header or .cpp
    return any(os.path.exists(os.path.join(root, pattern + ext)) for ext in ("", ".h", ".cpp"))


def paths_in(text, folders):
    """The words of a line that start with a top folder of the tree and a slash."""
    tops = "|".join(re.escape(f) for f in sorted(folders, key=len, reverse=True))
    pattern = re.compile(r"(?<![\w/.<>*-])((?:" + tops + r")/[\w./<>*-]*)")
    for m in pattern.finditer(text):
        yield m.group(1)


def check_text(name, text, root, folders, words, owners=None):
    problems = []
    owners = owners or {}
    for lineno, line in enumerate(text.splitlines(), 1):
        for path in paths_in(line, folders):
            if not path_exists(root, path, folders):
                problems.append(f"{name}:{lineno}: no file or folder {path}")
        for span in BACKTICK.findall(line):
            stripped = span.strip()
            if "/" in stripped and " " not in stripped:
                # a path; those under a top folder are checked above, others are relative
                # (`<area>/tests/`, `build/program`) or a file kind
                continue
            if re.fullmatch(r"[\w-]*\.\w+", stripped) and not re.fullmatch(r"\w+\.\w+\(.*", stripped):
                # a file name or extension (`schema.cpp`, `.zfm`): it must be a file of the tree
                if stripped.endswith(".so"):
                    # a module the build makes: its target or output name is in the CMake files
                    if stripped[:-3] in words or stripped[:-3].replace("-", "_") in words:
                        continue
                    problems.append(f"{name}:{lineno}: no target makes {stripped}")
                    continue
                if stripped.startswith(".") or any(p.endswith("/" + stripped) or p == stripped for p in FILES):
                    continue
                problems.append(f"{name}:{lineno}: no file named {stripped}")
                continue
            text = PLACEHOLDER.sub(" ", stripped)
            problems += [f"{name}:{lineno}: {p}" for p in member_problems(stripped, owners)]
            for m in WORD.finditer(text):
                word = m.group(0)
                if word in words or word in ALLOWED or len(word) < 3:
                    continue
                # `ID_VIEW_*` names a family by its prefix, `..._INFO` by its suffix
                if text[m.end():m.end() + 1] == "*" and any(w.startswith(word) for w in words):
                    continue
                if text[:m.start()].endswith("...") and any(w.endswith(word) for w in words):
                    continue
                problems.append(f"{name}:{lineno}: `{span}`: {word} is not in the sources")
    return problems


FILES = []


def self_test():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folders = {"platform", "tools"}
    words = {"CWorkArea", "extAreaHook", "CItemFactories", "CAccountFactories", "units", "extRegisterArea",
             "unitText"}
    owners = {"CItemFactories": [({"units"}, ["CBase"])], "CBase": [({"unitText"}, [])],
              "CAccountFactories": [({"extRegisterArea"}, [])], "extRegisterArea": [({"extRegisterArea"}, [])]}
    text = "\n".join([
        "`CWorkArea` and `extAreaHook(&CItemFactories::units)` and tools/docnames.py",  # all there
        "`CWorkArea::s_gone` in platform/nowhere.h",  # both missing
        "`build` and `<area>/tests/` and `ldd`",  # allowed or relative
        "`CItem*` and `...Factories` and `CGone*`",  # a family by prefix or suffix; the last missing
        "`extRegisterArea<CItemFactories>().unitText` and `CItemFactories::units`",  # members of their owners
        "`extRegisterArea<CAccountFactories>().unitText` and `CAccountFactories::units`",  # words, wrong owner
    ])
    got = check_text("t.md", text, root, folders, words, owners)
    want = ["t.md:2: no file or folder platform/nowhere.h",
            "t.md:2: `CWorkArea::s_gone`: s_gone is not in the sources",
            "t.md:4: `CGone*`: CGone is not in the sources",
            "t.md:6: `extRegisterArea<CAccountFactories>().unitText`: unitText is not declared where CAccountFactories is",
            "t.md:6: `CAccountFactories::units`: units is not declared where CAccountFactories is"]
    if got != want:
        print("self-test failed:\n  got  " + "\n  got  ".join(got) + "\n  want " + "\n  want ".join(want))
        return 1
    print("self-test passed")
    return 0


def main(argv):
    if "--self-test" in argv:
        return self_test()
    root = argv[-1]
    files = tracked(root)
    FILES.extend(files)
    folders = {p.split("/", 1)[0] for p in files if "/" in p}
    words = tree_words(root, files)
    owners = declaring_files(root, files)
    problems = []
    for doc in sorted(glob.glob(os.path.join(root, "docs", "*.md"))):
        with open(doc, encoding="utf-8") as f:
            problems += check_text(os.path.relpath(doc, root), f.read(), root, folders, words, owners)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} name(s) in docs/ that the tree does not have: mend the text, or add a "
              "name that is plainly not code to ALLOWED in tools/docnames.py", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
