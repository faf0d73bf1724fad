#!/usr/bin/env python3
"""Checks that every revert in the history says what failed.

A revert undoes work that was judged good enough to land; the next reader needs to know why it
went: which test failed, how, or what the change broke. A commit whose subject starts with
"Revert" or whose body says "This reverts commit" must therefore carry a body with more than the
line git writes. The reverts made before this check are listed in tools/reverts.allow, each with
what failed.

Usage: reverts.py [--self-test] ROOT
Exit 1 naming each revert without a reason; 0 with a note when ROOT is not a git checkout (a
source archive has no history to check).
"""
import os
import re
import subprocess
import sys

ALLOW = "tools/reverts.allow"
GIT_LINE = re.compile(r"^This reverts commit [0-9a-f]{7,40}\.?$")


def is_revert(subject, body):
    return subject.startswith("Revert") or any(GIT_LINE.match(l.strip()) for l in body.splitlines())


def has_reason(body):
    """Whether the body says anything beyond git's own line."""
    lines = [l.strip() for l in body.splitlines()]
    return any(l and not GIT_LINE.match(l) for l in lines)


def unexplained(commits, allowed):
    """The (hash, subject) of each revert that says nothing of what failed and is not allowed."""
    return [(h, s) for h, s, b in commits if is_revert(s, b) and not has_reason(b)
            and not any(h.startswith(a) for a in allowed)]


def history(root):
    out = subprocess.run(["git", "-C", root, "log", "--format=%H%x1f%s%x1f%b%x1e"], capture_output=True,
                         check=True, text=True).stdout
    commits = []
    for record in out.split("\x1e"):
        record = record.strip("\n")
        if record:
            h, s, b = record.split("\x1f", 2)
            commits.append((h, s, b))
    return commits


def read_allow(root):
    allowed = []
    with open(os.path.join(root, ALLOW), encoding="utf-8") as f:
        for raw in f:
            text = raw.split("#", 1)[0].strip()
            if text:
                allowed.append(text.split()[0])
    return allowed


def self_test():
    commits = [
        ("a" * 40, "Revert \"Add X\"", "This reverts commit " + "b" * 40 + ".\n"),
        ("c" * 40, "Revert \"Add Y\"", "This reverts commit " + "d" * 40 + ".\n\nIts test failed: Y hung.\n"),
        ("e" * 40, "Take out Z", "This reverts commit " + "f" * 40 + "\n"),
        ("1" * 40, "Revert \"Add W\"", "This reverts commit " + "2" * 40 + ".\n"),
        ("3" * 40, "Mend a fault", "Why it was wrong.\n"),
    ]
    got = [h[:1] for h, _ in unexplained(commits, ["1111111"])]
    if got != ["a", "e"]:
        print(f"reverts self-test: found {got}, expected ['a', 'e']")
        return 1
    print("reverts self-test passed")
    return 0


def main(argv):
    if "--self-test" in argv:
        return self_test()
    root = os.path.abspath([a for a in argv if not a.startswith("--")][-1])
    if not os.path.exists(os.path.join(root, ".git")):
        print("reverts: not a git checkout, nothing to check")
        return 0
    bad = unexplained(history(root), read_allow(root))
    for h, s in bad:
        print(f"{h[:8]} {s}: a revert must say in its body what failed")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
