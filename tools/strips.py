#!/usr/bin/env python3
"""Keeps the image strips whole: every picture index the code asks of a strip has a picture.

The strips are the BITMAP blocks of resources/neutral/neutral.txt; a cell names a picture of
resources/neutral/icons.txt, which comes from the icon theme or from resources/neutral/pictures.
The code asks a strip for an index through the application's image lists (the accessor names in
STRIPS), and the indexes stand in it as constants (`constexpr int kBankImage = 10;`), as literals
handed to the list (`ExtractIcon(children ? 10 : 8)`), or in the image functions of the element
kinds (`int CAgent::GetImage() const`, `int extGetAgentImage(...)`), whose returned numbers are
the tree strip's. A file that draws on several strips passes an index when one of them has it.

A picture counts when its file exists and shows pixels. A slot left empty on purpose stands in
tools/strips.allow, one line each: `STRIP:INDEX  # why`.

Usage: strips.py [--list | --self-test] [--theme DIR] [ROOT]. It prints the pictures each strip
holds and fails (exit 1) on an index without a picture, a named picture that is missing or blank,
and a line of the allow list that covers nothing.
"""

import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngfile  # noqa: E402

FOLDERS = ["base", "program", "dialogs", "sheets", "outside", "data"]
SKIP_DIRS = {"tests"}
ALLOW = "tools/strips.allow"
NEUTRAL = "resources/neutral"
DEFAULT_THEME = "/usr/share/icons/Adwaita"

# How the code reaches a strip.
STRIPS = [
    (re.compile(r"\bGetTreeImageList\b"), 6509),
    (re.compile(r"\bGetSys16ImageList\b|\breflist::|\bSetImage\("), 6511),
    (re.compile(r"\bGetScriptImageList\b"), 6500),
    (re.compile(r"\bIDB_REPORT_IMAGES\b"), 6514),
    (re.compile(r"\bLoadBitmap\(\s*607\s*\)"), 607),
    (re.compile(r"\bLoadBitmap\(\s*617\s*\)"), 617),
]
TREE = 6509

DECLARATION = re.compile(r"constexpr\s+int\s+[^;]*;|\benum\b[^;{]*\{[^}]*\}")
CONSTANT = re.compile(r"\b(k\w*Images?|IMG_\w+)\s*(\[\s*\])?\s*=\s*(\{[^}]*\}|\d+)")
ASKED = re.compile(r"\b(?:ExtractIcon|GetImage|SetImage)\(")
IMAGE_FUNCTION = re.compile(r"\bint\s+(?:[\w:]+::)?(?:GetImage|ext\w*Image|ElementImage|\w*[eE]ntityImage|GetMiscImage)"
                            r"\s*\([^)]*\)\s*(?:const\s*)?\{")
# A number handed on as an index: at the start of the expression or after ?, : (not ::) or return.
INDEX = re.compile(r"(?:^|\?|(?<!:):(?!:)|\breturn)\s*(\d+)\b(?!\s*[-+*/%<>=!&|.])")


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def balanced(text, start, open_char, close_char):
    """The text from start (just after an opening character) to its matching closing one."""
    depth, i = 1, start
    while i < len(text) and depth:
        depth += {open_char: 1, close_char: -1}.get(text[i], 0)
        i += 1
    return text[start:i - 1]


def uses_in(text):
    """(strips, [(line, index)]) of one source file's text."""
    text = strip_comments(text)
    strips = {strip for pattern, strip in STRIPS if pattern.search(text)}
    line_of = lambda pos: text.count("\n", 0, pos) + 1  # noqa: E731
    found = []
    for d in DECLARATION.finditer(text):
        for m in CONSTANT.finditer(d.group(0)):
            found += [(line_of(d.start() + m.start()), int(n)) for n in re.findall(r"\d+", m.group(3))]
    for m in ASKED.finditer(text):
        found += [(line_of(m.start()), int(n)) for n in INDEX.findall(balanced(text, m.end(), "(", ")"))]
    for m in IMAGE_FUNCTION.finditer(text):
        strips.add(TREE)
        body = balanced(text, m.end(), "{", "}")
        for r in re.finditer(r"\breturn\b([^;]*);", body):
            found += [(line_of(m.start()), int(n)) for n in INDEX.findall("return" + r.group(1))]
    return strips, found


def scan(root):
    """{path: (strips, [(line, index)])} of the sources that ask strips for indexes."""
    result = {}
    for folder in FOLDERS:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, folder)):
            dirnames[:] = sorted(d for d in dirnames if d not in SKIP_DIRS)
            for name in sorted(filenames):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    strips, found = uses_in(f.read())
                if strips and found:
                    result[os.path.relpath(path, root)] = (strips, found)
    return result


def read_strips(root):
    """{strip: {index: picture name}} from the BITMAP blocks ('-' cells left out)."""
    strips, current = {}, None
    with open(os.path.join(root, NEUTRAL, "neutral.txt"), encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            if words[0] == "BITMAP" and len(words) >= 3:
                current = strips.setdefault(int(words[1]), {})
            elif words[0] == "END":
                current = None
            elif current is not None:
                for at, word in enumerate(words, start=len(current)):
                    index, _, name = word.rpartition(":")
                    if name != "-":
                        current[int(index) if index else at] = name
    return strips


def read_pictures(root, theme):
    """{picture name: file} from icons.txt: pictures/... in the tree, anything else in the theme."""
    files = {}
    with open(os.path.join(root, NEUTRAL, "icons.txt"), encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if len(words) >= 2 and not words[0].startswith("#"):
                base = os.path.join(root, NEUTRAL) if words[1].startswith("pictures/") else theme
                files[words[0]] = os.path.join(base, words[1])
    return files


def shows(path):
    try:
        return pngfile.visible_pixels(pngfile.read(path)) >= 6
    except (OSError, ValueError):
        return False


def read_allow(path):
    allow = {}
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                body = line.split("#", 1)[0].strip()
                if body:
                    strip, _, index = body.partition(":")
                    allow[(int(strip), int(index))] = number
    return allow


def check(root, theme, out):
    """The faults found, as lines to print; the strips' contents go to out."""
    strips, pictures = read_strips(root), read_pictures(root, theme)
    allow = read_allow(os.path.join(root, ALLOW))
    faults, used_allow, good = [], set(), {}
    for strip, cells in sorted(strips.items()):
        good[strip] = set()
        for index, name in sorted(cells.items()):
            if name not in pictures:
                faults.append(f"{NEUTRAL}/neutral.txt: strip {strip} index {index}: no picture named {name}")
            elif not shows(pictures[name]):
                faults.append(f"{NEUTRAL}/neutral.txt: strip {strip} index {index}: {pictures[name]} is missing or blank")
            else:
                good[strip].add(index)
        out.append(f"strip {strip}: {len(good[strip])} pictures, {max(cells, default=-1) + 1} cells")
    for path, (used, found) in sorted(scan(root).items()):
        for line, index in found:
            if any(index in good.get(s, ()) for s in used):
                continue
            allowed = [(s, index) for s in used if (s, index) in allow]
            if allowed:
                used_allow.update(allowed)
                continue
            names = "/".join(str(s) for s in sorted(used))
            faults.append(f"{path}:{line}: strip {names} has no picture at {index}")
    for key, number in sorted(allow.items(), key=lambda kv: kv[1]):
        if key not in used_allow:
            faults.append(f"{ALLOW}:{number}: {key[0]}:{key[1]} covers no empty slot the code asks for")
    return faults


SELF_TEST_SOURCE = """
constexpr int kBankImage = 10, kGoneImage = 12; // strip 6511
constexpr int kRootImages[] = {0, 1};
void f() { GetSys16ImageList().ExtractIcon(children ? 3 : 2); x.GetImage(m_type + 6); }
int CThing::GetImage() const { switch (m_type) { case 7: return 4; default: return m_id == 5 ? 0 : 9; } }
"""


def self_test():
    failures = []
    strips, found = uses_in(SELF_TEST_SOURCE)
    if strips != {6511, TREE} or sorted({i for _, i in found}) != [0, 1, 2, 3, 4, 9, 10, 12]:
        failures.append(f"scan: {strips} {sorted({i for _, i in found})}")
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, NEUTRAL, "pictures"))
        os.makedirs(os.path.join(root, "program"))
        os.makedirs(os.path.join(root, "tools"))
        solid = [[(200, 0, 0, 255)] * 4 for _ in range(4)]
        solid[0][0] = (0, 0, 0, 0)
        pngfile.write(os.path.join(root, NEUTRAL, "pictures", "full.png"), solid)
        pngfile.write(os.path.join(root, NEUTRAL, "pictures", "blank.png"), [[(200, 0, 0, 0)] * 4] * 4)
        with open(os.path.join(root, NEUTRAL, "icons.txt"), "w") as f:
            f.write("full pictures/full.png\nblank pictures/blank.png\n")
        with open(os.path.join(root, NEUTRAL, "neutral.txt"), "w") as f:
            f.write("BITMAP 6511 16\n  0:full 1:full 2:blank 3:full 4:full 9:full 10:full\nEND\n")
        with open(os.path.join(root, "program", "a.cpp"), "w") as f:
            f.write(SELF_TEST_SOURCE)
        faults = check(root, root, [])
        expected = ["strip 6511 index 2:", "strip 6509/6511 has no picture at 2", "has no picture at 12"]
        if len(faults) != 3 or not all(any(e in f for f in faults) for e in expected):
            failures.append(f"planted blank: {faults}")
        with open(os.path.join(root, ALLOW), "w") as f:
            f.write("6511:12  # left empty on purpose\n6511:77  # nothing asks for it\n")
        faults = check(root, root, [])
        if len(faults) != 3 or any("at 12" in f for f in faults) or "covers no empty slot" not in faults[-1]:
            failures.append(f"allow list: {faults}")
    for f in failures:
        print(f"strips self-test: {f}")
    return 1 if failures else 0


def main(argv):
    if "--self-test" in argv:
        return self_test()
    args, theme = [], os.environ.get("ZEM_ICON_THEME_DIR", DEFAULT_THEME)
    it = iter(argv)
    for a in it:
        if a == "--theme":
            theme = next(it)
        elif not a.startswith("--"):
            args.append(a)
    root = os.path.abspath(args[-1] if args else os.path.join(os.path.dirname(__file__), ".."))
    if "--list" in argv:
        for path, (strips, found) in sorted(scan(root).items()):
            print(f"{path}: {sorted(strips)} {sorted({i for _, i in found})}")
        return 0
    out = []
    faults = check(root, theme, out)
    print("\n".join(out + faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
