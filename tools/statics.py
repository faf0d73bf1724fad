#!/usr/bin/env python3
"""Lists the mutable statics of the program's sources and compares them with tools/statics.allow.

Process state belongs to the context (platform/core/context.h) or to the book that owns it. What
stays outside on purpose is written in tools/statics.allow, one line each:

    path: name  # why it stays

A name is the variable's own for a namespace-scope variable, `Class::name` for a static data
member, and `function()::name` for a function-local static (the function's own name, without its
class). Counted as mutable state:
  - function-local `static` objects that are not const or constexpr;
  - `static inline` data members that are not const or constexpr;
  - variables at namespace scope (anonymous namespaces included) that are not const or constexpr,
    and the out-of-line definitions of static data members;
  - `thread_local` variables of either kind: they outlive a test like any static.
A pointer counts by what it points to: `const T* p` (constant text or tables) is const,
`T* const p = new T` is not; `extern`
declarations, `static_assert`, functions and types do not count. Tests, benchmarks and fuzzing
harnesses are not scanned.

Usage: statics.py [--list | --self-test] [ROOT]. Without --list it fails (exit 1) on a static that the list
does not name and on a line of the list that names none, printing the lines to add and remove.
"""

import os
import re
import sys

FOLDERS = ["platform", "database", "base", "data", "outside", "dialogs", "sheets", "program", "server", "resources"]
SKIP_DIRS = {"tests"}
ALLOW = "tools/statics.allow"

IDENT = r"[A-Za-z_]\w*"


def strip_code(text):
    """Blanks comments, string and character literals and preprocessor lines, keeping newlines."""
    out = []
    i, n = 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start and c in " \t":
            out.append(c)
            i += 1
            continue
        if at_line_start and c == "#":
            # A preprocessor line, with its continuations.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append("\n")
                    i += 2
                    continue
                i += 1
            continue
        at_line_start = False
        if c == "\n":
            out.append(c)
            at_line_start = True
            i += 1
        elif text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("\n" * text.count("\n", i, end))
            i = end
        elif c == "R" and i + 1 < n and text[i + 1] == '"' and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")) \
                or (c in "uUL8" and re.match(r'(u8|u|U|L)R"', text[i:i + 4]) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_"))):
            q = text.index('"', i)
            paren = text.index("(", q)
            delim = ")" + text[q + 1:paren] + '"'
            end = text.find(delim, paren)
            end = n if end < 0 else end + len(delim)
            out.append('""' + "\n" * text.count("\n", i, end))
            i = end
        elif c == '"' or (c == "'" and not digit_separator(text, i)):
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def digit_separator(text, i):
    """Whether the quote at i separates the digits of a number (1'000'000)."""
    j = i
    while j > 0 and (text[j - 1].isalnum() or text[j - 1] in "'."):
        j -= 1
    return j < i and text[j].isdigit()


def depth0(text):
    """The text with every bracketed part (round, square, angle-free) replaced by its brackets."""
    out, depth = [], 0
    for ch in text:
        if ch in "([":
            if depth == 0:
                out.append(ch)
            depth += 1
        elif ch in ")]":
            depth -= 1
            if depth == 0:
                out.append(ch)
        elif depth == 0:
            out.append(ch)
    return "".join(out)


def drop_templates(text):
    """Removes template argument lists (<...>), which hold no declarator."""
    prev = None
    while prev != text:
        prev = text
        text = re.sub(r"<[^<>;{}=]*>", " ", text)
    return text


MACRO_STATEMENT = re.compile(r"\s*[A-Z][A-Z0-9_]{2,}\s*\(.*\)\s*", re.S)
KEYWORDS_BLOCK = {"else", "do", "try", "return", "case", "default"}
SKIP_STARTS = ("using ", "typedef ", "friend ", "extern ", "static_assert", "namespace ", "template ",
               "enum ", "class ", "struct ", "union ", "concept ", "public", "private", "protected",
               "return ", "operator", "explicit ", "virtual ", "Q_", "BEGIN_", "END_", "DECLARE_",
               "IMPLEMENT_", "ON_", "DISP_", "INTERFACE_")


def split_declarators(s):
    """The declaration split at its top-level commas: `int a = f(1, 2), *b{3, 4}` gives the two
    declarators, the first with the type in front of it."""
    parts, depth, start = [], 0, 0
    for i, ch in enumerate(s):
        if ch in "([{":
            depth += 1
        elif ch in ")]}":
            depth -= 1
        elif ch == "," and depth == 0:
            parts.append(s[start:i])
            start = i + 1
    parts.append(s[start:])
    return parts


def declarators(stmt, in_block=False):
    """Every name a variable declaration (without its `;`) declares: `static int a, b;` declares
    both. The names after the first take the first one's type."""
    s = re.sub(r"\boperator\s*(\(\)|[^\s(]+)", "operator", stmt)
    s = " ".join(drop_templates(s).split())
    parts = split_declarators(s)
    first = declarator(parts[0], in_block)
    if not first:
        return []
    names = [first]
    for part in parts[1:]:
        # The type is what the first declarator has before its name; pointers and references belong
        # to each declarator, so a stand-in type reads the rest alike.
        name = declarator("T " + part.strip(), in_block)
        if name:
            names.append(name)
    return names


def declarator(stmt, in_block=False):
    """The declared name of one declarator of a variable declaration, or None. In a block a
    `static` cannot declare a function, so parentheses there build the variable."""
    s = re.sub(r"\boperator\s*(\(\)|[^\s(]+)", "operator", stmt)
    s = " ".join(drop_templates(s).split())
    if not s:
        return None
    flat = depth0(s)
    eq = flat.find("=")
    head = flat[:eq] if eq >= 0 else flat
    brace = head.find("{")
    if brace >= 0:
        head = head[:brace]
    head = head.strip()
    # A function pointer: `T (*name)(args)`.
    m = re.match(r"[^()]*\(\s*[*&]\s*(" + IDENT + r")\s*\)\s*\(", s)
    if m and (eq < 0 or s.find(m.group(0)) < s.find("=")):
        return m.group(1)
    if "(" in head and in_block:
        head = head[:head.find("(")]
    elif "(" in head:
        return None  # a function (or a variable built with parentheses: write it with braces)
    head = re.sub(r"\[\]", "", head).strip()
    m = re.search(r"((?:" + IDENT + r"::)*" + IDENT + r")\s*$", head)
    if not m:
        return None
    name = m.group(1)
    before = head[:m.start()].strip()
    if not before:
        return None  # a bare name: a macro or an expression, not a declaration
    return name


def is_const(stmt):
    s = drop_templates(stmt)
    flat = depth0(s)
    eq = flat.find("=")
    head = flat[:eq] if eq >= 0 else flat
    if re.search(r"\bconstexpr\b", head):
        return True
    # A pointer counts by what it points to: `auto* const p = new T` is state, `const char* k` is not.
    star = re.search(r"[*&]", head)
    return bool(re.search(r"\bconst\b", head[:star.start()] if star else head))


class Scanner:
    def __init__(self, path, text):
        self.path = path
        self.code = strip_code(text)
        self.found = []  # (name, line)

    def report(self, name, line):
        self.found.append((name, line))

    def statement(self, kind, stmt, line, function):
        stmt = stmt.strip()
        stmt = re.sub(r"^(public|private|protected)\s*:\s*", "", stmt)
        stmt = re.sub(r"^(\[\[[^\]]*\]\]\s*)+", "", stmt)
        if not stmt:
            return
        if kind == "function":
            m = re.match(r"(?:(?:static|thread_local|inline)\s+)+", stmt)
            if not m or not re.search(r"\b(static|thread_local)\b", m.group(0)) or stmt.startswith("static_assert"):
                return
            prefix = f"{function}()::"
        elif kind == "class":
            # A plain `static T x;` member is defined, and found, at namespace scope.
            if not re.match(r"((static|inline|thread_local)\s+)*(static\s+inline|inline\s+static|thread_local)\b", stmt):
                return
            prefix = f"{self.classes[-1]}::"
        elif kind == "namespace":
            if stmt.startswith(SKIP_STARTS):
                return
            if re.match(r"(inline\s+)?(static\s+)?(inline\s+)?" + IDENT + r"\s*\((?!\s*[*&])", stmt):
                return  # a macro's use at namespace scope
            prefix = ""
        else:
            return
        if is_const(stmt):
            return
        for d in declarators(stmt, in_block=(kind == "function")):
            self.report(prefix + d, line)

    def run(self):
        code = self.code
        # Scopes: (kind, statement text of the enclosing scope saved, function name)
        stack = []
        kind = "namespace"
        function = ""
        self.classes = []
        stmt, stmt_line = [], 1
        line = 1
        paren = 0
        i, n = 0, len(code)
        while i < n:
            c = code[i]
            if c == "\n":
                line += 1
            if not "".join(stmt).strip() and not c.isspace():
                stmt_line = line
            if c in "([":
                paren += 1
                stmt.append(c)
            elif c in ")]":
                paren -= 1
                stmt.append(c)
                # A macro that stands as a statement of its own without a `;` (IMPLEMENT_SERIAL(...))
                # would swallow the declaration after it: it ends where its parentheses do.
                if paren == 0 and MACRO_STATEMENT.fullmatch("".join(stmt)):
                    rest = code[i + 1:i + 200].lstrip()
                    if not rest.startswith(";"):
                        stmt = []
            elif c == ";" and paren == 0:
                if kind != "skip":
                    self.statement(kind, "".join(stmt), stmt_line, function)
                stmt = []
            elif c == "{":
                head = " ".join("".join(stmt).split())
                new_kind, name = self.classify(kind, head)
                stack.append((kind, stmt, stmt_line, function, paren, new_kind))
                if new_kind == "class":
                    self.classes.append(name)
                if new_kind == "function" and kind != "function":
                    function = name
                kind = new_kind if new_kind in ("namespace", "class", "function", "skip") else kind
                if new_kind in ("init", "enum"):
                    kind = "skip"
                if new_kind == "lambda":
                    kind = "function"
                stmt, paren = [], 0
            elif c == "}":
                if not stack:
                    i += 1
                    continue
                old_kind, saved, saved_line, saved_function, saved_paren, opened = stack.pop()
                if opened == "class":
                    self.classes.pop()
                kind, function, paren = old_kind, saved_function, saved_paren
                if opened in ("namespace", "function") or (opened == "block"):
                    stmt = []
                else:
                    # A type, an initializer or a lambda: the declaration goes on after it.
                    stmt, stmt_line = saved + ["{}"], saved_line
            else:
                stmt.append(c)
            i += 1
        return self.found

    def classify(self, kind, head):
        """What a '{' opens, given the statement before it: (kind, name)."""
        flat = depth0(re.sub(r"\boperator\s*(\(\)|[^\s(]+)", "operator", head))
        if kind == "skip":
            return "skip", ""
        if re.match(r"(inline\s+)?namespace\b", flat) or re.match(r"extern\s*\"\"\s*$", flat) or flat == 'extern ""':
            return "namespace", ""
        if re.search(r"\benum\b", flat) and "(" not in flat:
            return "enum", ""
        m = re.match(r"(?:template\s*<.*>\s*)?(?:class|struct|union)\b(?:\s+\w+\s*\(.*?\))?\s*(?:alignas\s*\(.*?\)\s*)?(" + IDENT + r")?", drop_templates(flat))
        if m and "=" not in flat.split("{")[0] and "(" not in re.sub(r"^.*?\b(class|struct|union)\b", "", flat.split(":")[0]):
            return "class", m.group(1) or "(anonymous)"
        if kind == "function" or kind == "block":
            if re.search(r"[\])]\s*(mutable\s*)?(noexcept\s*)?(->\s*[\w:<>*& ]+)?$", flat) or re.search(r"\b(" + "|".join(KEYWORDS_BLOCK) + r")$", flat) or flat.endswith(":") or not flat:
                return ("lambda" if re.search(r"\]\s*(\(\))?\s*(mutable\s*)?(noexcept\s*)?(->\s*[\w:<>*& ]+)?$", flat) else "block"), ""
            if re.search(r"\b(struct|class|union)\b", flat):
                return "class", "(local)"
            return "init", ""
        # Namespace or class scope.
        if re.search(r"\]\s*(\(\))?\s*(mutable\s*)?(->\s*[\w:<>*& ]+)?$", flat):
            return "lambda", ""
        init_list = re.search(r"\)\s*(const\s*|noexcept\s*|override\s*|final\s*)*:(?!:)", flat)
        if init_list:
            return ("function", self.function_name(head)) if re.search(r"[)}]\s*$", flat) else ("init", "")
        if re.search(r"\)\s*(const\s*|noexcept\s*|override\s*|final\s*|mutable\s*|volatile\s*|&\s*|&&\s*)*(->\s*[\w:<>*&, ]+)?\s*(requires\b.*)?$", flat):
            if "=" in flat and not re.search(r"\(.*=", flat.split("=")[0] + "("):
                return "lambda", ""
            return "function", self.function_name(head)
        return "init", ""

    @staticmethod
    def function_name(head):
        head = drop_templates(re.sub(r"\boperator\s*(\(\)|[^\s(]+)", "operator", head))
        m = re.search(r"(~?" + IDENT + r")\s*\(", head)
        return m.group(1) if m else "?"


def sources(root):
    for folder in FOLDERS:
        base = os.path.join(root, folder)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames[:] = sorted(d for d in dirnames if d not in SKIP_DIRS)
            for f in sorted(filenames):
                if f.endswith((".cpp", ".h", ".hpp", ".cc")):
                    yield os.path.join(dirpath, f)


def scan(root):
    found = {}
    for path in sources(root):
        rel = os.path.relpath(path, root)
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for name, line in Scanner(rel, text).run():
            found.setdefault(f"{rel}: {name}", f"{rel}:{line}")
    return found


def read_allow(path):
    entries = {}
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            text = raw.split("#", 1)[0].strip()
            if not text:
                continue
            key = " ".join(text.split())
            if key in entries:
                print(f"{ALLOW}:{number}: '{key}' is listed twice", file=sys.stderr)
            entries[key] = raw.rstrip("\n")
    return entries


# The scanner's own cases: code, and the names it must report (and nothing else).
SELF_TEST = [
    ("int g_count = 0;", ["g_count"]),
    ("namespace { QString g_name; std::vector<int> g_list{1, 2}; }", ["g_name", "g_list"]),
    ("void (*g_hook)(int) = nullptr;", ["g_hook"]),
    ("int Foo::s_total = 3;", ["Foo::s_total"]),
    ("auto g_make = [] { return 1; }();", ["g_make"]),
    ("struct Hooks { static inline std::function<void()> s_hook; static inline constexpr int kMax = 3;"
     " static int declared; };", ["Hooks::s_hook"]),
    ("Registry& registry() { static Registry r; return r; }", ["registry()::r"]),
    ("Foo* pool() { static auto* const p = new Foo; static const Foo* const q = nullptr; return p; }", ["pool()::p"]),
    ("void f() { if (x) { static int calls = 0; ++calls; } auto g = [] { static bool once = false; }; }",
     ["f()::calls", "f()::once"]),
    ("Foo::Foo() : m_a{1}, m_b(2) { static QMutex lock; }", ["Foo()::lock"]),
    ("const L& lib() { static Library l({\"a.so\"}); static const Table t = make(l); return t; }", ["lib()::l"]),
    ("thread_local int t_depth = 0;", ["t_depth"]),
    # Every declarator of a declaration, with brackets and template arguments that hold commas.
    ("void f() { static int probeFirst, probeSecond; }", ["f()::probeFirst", "f()::probeSecond"]),
    ("static std::vector<ACCEL> web, work; std::map<int, int> g_a{{1, 2}}, *g_b = make(1, 2);",
     ["web", "work", "g_a", "g_b"]),
    ("IMPLEMENT_SERIAL(CList, CItem, 6)\nnamespace { int g_clicks = 0; }", ["g_clicks"]),
    # Not state: constants, declarations, functions, types, literals and comments.
    ("const int kA = 1; constexpr char kB[] = \"x\"; const char* kC = \"y\"; static const QString kD;", []),
    ("extern int g_elsewhere; int f(int a); static int g(); using T = int; typedef int U;", []),
    ("static_assert(sizeof(int) == 4); enum E { A = 1 }; class C; struct S { int m_x = 0; };", []),
    ("void f() { static constexpr int k = 1; static const QString t; int local = 0; }", []),
    ("void f() { auto s = \"static int x;\"; char c = u'{'; int n = 1'000; } // static int y;", []),
    ("Q_DECLARE_METATYPE(Foo) BEGIN_MESSAGE_MAP(A, B) END_MESSAGE_MAP()", []),
    ("void f(void (*cb)(int) = nullptr); bool operator==(const A&, const A&);", []),
]


def self_test():
    failures = 0
    for code, expected in SELF_TEST:
        got = [name for name, _ in Scanner("probe.cpp", code).run()]
        if got != expected:
            failures += 1
            print(f"statics self-test: {code!r}\n  found    {got}\n  expected {expected}")
    return 1 if failures else 0


def main(argv):
    if "--self-test" in argv:
        return self_test()
    args = [a for a in argv if not a.startswith("--")]
    root = os.path.abspath(args[-1] if args else os.path.join(os.path.dirname(__file__), ".."))
    found = scan(root)
    if "--list" in argv:
        for key in sorted(found):
            print(f"{key}  # {found[key]}")
        return 0
    allow = read_allow(os.path.join(root, ALLOW))
    new = sorted(k for k in found if k not in allow)
    stale = sorted(k for k in allow if k not in found)
    if not new and not stale:
        print(f"statics: {len(found)} mutable statics, each on {ALLOW}")
        return 0
    if new:
        print(f"Mutable statics that {ALLOW} does not name. Keep the state in the context\n"
              "(zemState<T>(), platform/core/context.h) or the book that owns it; or, if it truly\n"
              f"belongs to the process, add these lines to {ALLOW} with the reason:")
        for k in new:
            print(f"  + {k}  # (why)    [{found[k]}]")
    if stale:
        print(f"Lines of {ALLOW} that name no static any more; remove them:")
        for k in stale:
            print(f"  - {allow[k]}")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
