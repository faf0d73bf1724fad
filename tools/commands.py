#!/usr/bin/env python3
"""Checks that every command a handler answers is sent, and every command sent is answered.

Senders are the resources (menu entries, tool bar buttons, accelerator keys, dialog push buttons;
check boxes and radio buttons send their clicks but need no handler) and the code: any mention of
a command's name outside a message map, a definition, a comparison or a `case` label (a post, a
menu or button built in code). Handlers are the message maps' ON_COMMAND, ON_COMMAND_RANGE,
ON_BN_CLICKED and ON_CONTROL(BN_CLICKED, ...) entries, the commands areas register with the shell
(`...Register...Command(ID, ...)`), and the `case NAME:` labels, `== NAME` and `!= NAME`
comparisons and `id >= FIRST && id <= LAST` spans of the windows that dispatch commands
themselves. A command that a window picks out of a span it answers is sent when the span is.

Usage: commands.py [--list] [--self-test] ROOT
Fails on a handled command that nothing sends ("unsent") and on a menu entry, button or key that
nothing answers ("unanswered"), unless tools/commands.allow gives the reason; and on a line of
that list that no longer matches or carries no reason.
"""
import collections
import os
import re
import sys

DEFINITION = re.compile(
    r"#\s*define\s+([A-Za-z_]\w*)\s+\(?\s*(0x[0-9A-Fa-f]+|\d+)\b"
    r"|\b([A-Za-z_]\w*)\s*(?:=|\{)\s*(0x[0-9A-Fa-f]+|\d+)\s*\}?\s*(?=[,;}]|$)")
MAP_ENTRY = re.compile(r"\b(ON_[A-Z_]+)\s*\(([^;]*?)\)\s*$")
DISPATCH = re.compile(r"\bcase\s+([A-Za-z_]\w*|\d+)\s*:|[=!]=\s*([A-Za-z_]\w*)\b|\b([A-Za-z_]\w*)(?=\s*[=!]=)"
                      r"|Register\w*Command\w*\(\s*([A-Za-z_]\w*)")
# A window that dispatches a span itself: `id >= FIRST && id <= LAST`.
COMMAND_VARIABLE = re.compile(r"n?[iI][dD]|command|cmd")
SPAN = re.compile(r"\b(\w+)\s*>=\s*([A-Za-z_]\w*)\s*&&\s*\1\s*<=\s*([A-Za-z_]\w*)")
NAME = re.compile(r"\b[A-Z][A-Z0-9_]*\b")
# The names of commands and controls; strings, resources, dialogs and images (IDS_, IDR_, IDD_,
# IDB_, IDI_, IDP_) are no commands.
COMMAND_NAME = re.compile(r"ID(?:C|M)?_\w+|ID(?:OK|CANCEL|ABORT|RETRY|IGNORE|YES|NO|CLOSE|HELP)")
# Ids a dialog's base class answers (OK, Cancel, and the buttons a message box shows).
BASE_BUTTONS = {1, 2, 3, 4, 5, 6, 7}
CLICKERS = ("AUTOCHECKBOX", "AUTORADIOBUTTON", "CHECKBOX", "RADIOBUTTON")
# Resource ids that are not commands: the static and frame controls that carry no id.
NO_ID = {-1, 0, 65535}


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    return [re.sub(r"//.*", "", line) for line in text.split("\n")]


def definitions(files):
    """{name: set(numbers)} of every constant the sources define."""
    found = collections.defaultdict(set)
    for _, text in files:
        for line in strip_comments(text):
            for m in DEFINITION.finditer(line):
                found[m.group(1) or m.group(3)].add(int(m.group(2) or m.group(4), 0))
    return found


def numbers(expr, defs):
    """The numbers an argument of a map entry stands for: a literal, a name, or a name + n."""
    expr = expr.strip()
    m = re.fullmatch(r"(?:UINT\()?\s*([A-Za-z_]\w*|\d+)\s*\)?\s*(?:([+-])\s*(\d+))?", expr)
    if not m:
        return set()
    base = {int(m.group(1))} if m.group(1).isdigit() else defs.get(m.group(1), set())
    if m.group(1).isdigit() and int(m.group(1)) < 1000:
        return set()  # a small literal in a comparison is a count or an index, not a command
    delta = int(m.group(3) or 0) * (-1 if m.group(2) == "-" else 1)
    return {b + delta for b in base}


def code_ids(files, defs):
    """Returns (handlers, sent) of the sources: handlers {(first, last): set(where)}, the spans
    one handler answers (a single command is a span of one); sent set(number)."""
    handlers = collections.defaultdict(set)
    sent = set()
    entries = defs  # a message map's entry names a command or control, whatever its name
    defs = {name: n for name, n in defs.items() if COMMAND_NAME.fullmatch(name)}

    def answer(first, last, where):
        if first and last:
            handlers[(min(first), max(last))].add(where)

    for path, text in files:
        for number, line in enumerate(strip_comments(text), 1):
            where = f"{path}:{number}"
            line = re.sub(r"\b\w+::(?=[A-Za-z_])", "", line)
            m = MAP_ENTRY.search(line)
            if m:
                macro, args = m.group(1), [a.strip() for a in m.group(2).split(",")]
                if macro in ("ON_COMMAND", "ON_BN_CLICKED"):
                    answer(numbers(args[0], entries), numbers(args[0], entries), where)
                elif macro == "ON_COMMAND_RANGE" and len(args) >= 2:
                    answer(numbers(args[0], entries), numbers(args[1], entries), where)
                elif macro == "ON_CONTROL" and len(args) >= 2 and args[0] == "BN_CLICKED":
                    answer(numbers(args[1], entries), numbers(args[1], entries), where)
                continue
            if DEFINITION.search(line) and "(" not in line.split("=")[0]:
                continue
            dispatched = set()
            for d in SPAN.finditer(line):
                dispatched.update(d.group(2, 3))
                names = entries if COMMAND_VARIABLE.fullmatch(d.group(1)) else defs
                answer(numbers(d.group(2), names), numbers(d.group(3), names), where)
            for d in DISPATCH.finditer(line):
                for name in filter(None, d.groups()):
                    dispatched.add(name)
                    answer(numbers(name, defs), numbers(name, defs), where)
            for name in NAME.findall(line):
                if name not in dispatched and name in defs:
                    sent.update(defs[name])
    return handlers, sent


def resource_ids(texts):
    """texts: iterable of (path, text) of the resources. Returns ({number: set(where)}, set): the
    entries a handler must answer, and the check boxes and radio buttons, which send their clicks
    but need no handler (the dialog reads their state)."""
    senders = collections.defaultdict(set)
    clicks = set()
    for path, text in texts:
        block, depth = None, 0
        for line in text.split("\n"):
            words = line.split()
            if words and words[0] != "MENUITEM":
                words = line.split("#")[0].split()
            if not words:
                continue
            head = words[0]
            if head in ("MENU", "TOOLBAR", "ACCELERATORS", "DIALOG"):
                block, depth = f"{head.lower()} {words[1]}", 0
            elif head == "POPUP":
                depth += 1
            elif head == "END":
                if depth:
                    depth -= 1
                elif block and not block.startswith("dialog"):
                    block = None
            elif head == "MENUITEM" and len(words) > 1 and words[1].isdigit():
                senders[int(words[1])].add(f"{path}: {block}")
            elif block and block.startswith("toolbar"):
                for w in words:
                    if w.isdigit() and int(w):
                        senders[int(w)].add(f"{path}: {block}")
            elif block and block.startswith("accelerators") and len(words) >= 2 and words[-1].isdigit():
                senders[int(words[-1])].add(f"{path}: {block} {words[0]}")
            elif head in ("PUSHBUTTON", "DEFPUSHBUTTON") and len(words) > 1:
                number = int(words[1])
                if number not in NO_ID:
                    senders[number].add(f"{path}: {block}")
            elif head in CLICKERS and len(words) > 1:
                clicks.add(int(words[1]))
    return senders, clicks


def check(files, resources):
    """Returns ({number: where} unsent, {number: where} unanswered). A span one handler answers
    is sent when any of its commands is, and is reported by its first number."""
    files = list(files)
    defs = definitions(files)
    handlers, sent = code_ids(files, defs)
    senders, clicks = resource_ids(resources)
    def reached(span):
        return any(n in senders or n in sent or n in clicks for n in range(span[0], span[1] + 1))

    # A command a window picks out of a span it answers (`id == LAST` in a range's handler) is
    # sent when the span is.
    reached_spans = [span for span in handlers if reached(span)]
    unsent = {}
    for (first, last), where in handlers.items():
        if not any(a <= first and last <= b for a, b in reached_spans):
            unsent.setdefault(first, sorted(where)[0])
    answered = sorted(handlers)
    unanswered = {n: sorted(w)[0] for n, w in senders.items()
                  if n not in BASE_BUTTONS and not any(a <= n <= b for a, b in answered)}
    return unsent, unanswered


def walk(root, folder, suffixes, skip=()):
    for dirpath, dirnames, filenames in os.walk(os.path.join(root, folder)):
        rel = os.path.relpath(dirpath, root)
        dirnames[:] = sorted(d for d in dirnames
                             if not d.startswith((".", "build")) and d not in skip
                             and not (rel == "." and d in ("bench", "fuzz")))
        for name in sorted(filenames):
            if name.endswith(suffixes):
                path = os.path.normpath(os.path.join(rel, name))
                with open(os.path.join(dirpath, name), encoding="utf-8", errors="replace") as f:
                    yield path, f.read()


def tree(root):
    """The sources (tests aside: a test's own send proves no route) and the resources."""
    files = [f for f in walk(root, ".", (".h", ".cpp"), skip=("tests",))]
    resources = [r for r in walk(root, "resources", (".txt", ".dlg"))
                 if os.path.basename(r[0]) in ("menus.txt", "neutral.txt") or r[0].endswith(".dlg")]
    return files, resources


def read_allow(path):
    """Lines `unsent NUMBER  # why` or `unanswered NUMBER  # why`. Returns ({key: why}, [bad lines])."""
    allow, bad = {}, []
    for line in open(path, encoding="utf-8"):
        body, _, why = line.partition("#")
        if not body.strip():
            continue
        words = body.split()
        if len(words) != 2 or words[0] not in ("unsent", "unanswered") or not words[1].isdigit() \
                or not why.strip():
            bad.append(line.rstrip())
            continue
        allow[(words[0], int(words[1]))] = why.strip()
    return allow, bad


def self_test():
    header = ("a.h", "enum : UINT { ID_SENT = 30001, ID_QUIET = 30002, ID_POSTED = 30003,\n"
                     "ID_SWITCHED = 30004, ID_BASE = 30010 };\n")
    source = ("a.cpp", "BEGIN_MESSAGE_MAP(A, B)\nON_COMMAND(ID_SENT, OnSent)\n"
                       "ON_COMMAND(ID_QUIET, OnQuiet)\nON_COMMAND(ID_POSTED, OnPosted)\n"
                       "ON_BN_CLICKED(1100, OnButton)\nON_BN_CLICKED(1102, OnRadio)\nON_COMMAND_RANGE(ID_BASE, ID_BASE + 2, OnRange)\n"
                       "END_MESSAGE_MAP()\n"
                       "void A::Go() { PostMessage(WM_COMMAND, ID_POSTED); } // ID_QUIET here is no send\n"
                       "BOOL A::OnCommand(WPARAM w, LPARAM) { switch (w) { case ID_SWITCHED: return 1; } }\n")
    menus = ("menus.txt", "MENU 1\n  POPUP \"&F\"\n    MENUITEM 30001 \"&Sent\"\n"
                          "    MENUITEM 30099 \"&Nobody\"\n    MENUITEM 30004 \"&Switched\"\n  END\nEND\n")
    neutral = ("neutral.txt", "TOOLBAR 1 16 16\n  30010 0 30011\nEND\nACCELERATORS 1\n  Ctrl+Q 30098\n"
                              "  F2 30012\nEND\n")
    dialog = ("1.dlg", "DIALOG 1 10 10\nPUSHBUTTON 1100 0 0 1 1 \"\" \"A\"\n"
                       "PUSHBUTTON 1101 0 0 1 1 \"\" \"B\"\nDEFPUSHBUTTON 1 0 0 1 1 \"\" \"OK\"\n"
                       "LTEXT -1 0 0 1 1 \"\" \"x\"\nAUTORADIOBUTTON 1102 0 0 1 1 \"\" \"R\"\n"
                       "AUTOCHECKBOX 1103 0 0 1 1 \"\" \"C\"\n")
    unsent, unanswered = check([header, source], [menus, neutral, dialog])
    expected = ({30002}, {30098, 30099, 1101})
    got = (set(unsent), set(unanswered))
    if got != expected:
        print(f"self-test: found unsent {sorted(got[0])} and unanswered {sorted(got[1])}, "
              f"expected {sorted(expected[0])} and {sorted(expected[1])}")
        return 1
    print("self-test passed: the planted unsent handler and the unanswered entries are found")
    return 0


def main(argv):
    if "--self-test" in argv:
        return self_test()
    root = argv[-1] if len(argv) > 1 and not argv[-1].startswith("--") else "."
    unsent, unanswered = check(*tree(root))
    found = {("unsent", n): w for n, w in unsent.items()}
    found.update({("unanswered", n): w for n, w in unanswered.items()})
    if "--list" in argv:
        for (kind, n), where in sorted(found.items()):
            print(f"{kind} {n}: {where}")
        return 0
    allow, bad = read_allow(os.path.join(root, "tools", "commands.allow"))
    status = 0
    for line in bad:
        print(f"tools/commands.allow: `{line}` is not `unsent|unanswered NUMBER  # why`")
        status = 1
    for (kind, n), where in sorted(found.items()):
        if (kind, n) not in allow:
            what = "handled, but no menu, button, key or code sends it" if kind == "unsent" \
                else "sent by a menu entry, button or key, but no handler answers it"
            print(f"{kind} {n} ({where}): {what}")
            print(f"  wire it, or add to tools/commands.allow: {kind} {n}  # why")
            status = 1
    for kind, n in sorted(allow):
        if (kind, n) not in found:
            print(f"tools/commands.allow names {kind} {n}, which the check no longer finds: remove the line")
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
