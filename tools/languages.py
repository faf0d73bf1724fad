#!/usr/bin/env python3
"""Refuses a text the Russian language files hold that English or Ukrainian lacks.

The program speaks Russian, Ukrainian and English; a text with no counterpart shows the Russian one
(or nothing) in the others. For every text of resources/rus it wants the same id in resources/eng
and resources/ukr, not empty and not the Russian text copied: English holds no Cyrillic letter, and
Ukrainian, where many words are spelt as the Russian ones, none of the letters it does not use
(ё, ъ, ы, э):

  strings.txt     a string id;
  menus.txt       a menu with the same items, separators and pop-ups in the same order;
  dbmessages.txt  a database message's source text (Russian and Ukrainian translate the same ones;
                  English shows the source as it stands, unless the database words it in Russian);
                  and every message the database sources word (a string literal of database/, tests
                  aside, that reads as an English sentence) has its Russian and Ukrainian text;
  dialogs         every Cyrillic caption and control text of resources/dialogs/*.dlg, as a
                  DIALOGTEXT line of eng/dialogs.txt and ukr/dialogs.txt;
  pages           the program's own pages (program/*/pages/*.htm) hold no Cyrillic outside the
                  marks that the page server fills from the language files.

A text that is the same in every language by nature (a name, a number format, a Ukrainian word
that must stay as it is) stands in tools/languages.allow with its reason, one line each:

    kind id  # why            kind: string, menu, dialog, dbmessage or page; a menu's id is
                              MENU/path of item numbers, a dialog's DIALOG/control

A line that excuses nothing fails too.

Usage: languages.py [--self-test] [ROOT]. Fails (exit 1) printing each missing text.
"""

import glob
import os
import re
import sys
import tempfile

LANGS = ("eng", "ukr")
ALLOW = "tools/languages.allow"
PAGES = "program/*/pages/*.htm"
CYRILLIC = re.compile("[\u0400-\u04ff]")
NOT_UKRAINIAN = re.compile("[ёъыэЁЪЫЭ]")
# A page's mark for a text of the language files: {{id}}.
PAGE_MARK = re.compile(r"\{\{\d+\}\}")
# The database layer's sources, and in them a string literal (adjacent pieces joined) that reads as
# a message: a capitalised English word or a marker, more words, and a full stop, '!', '?' or a
# closing ": %n". The words it puts into a message are not sentences and are not found.
DB_SOURCES = "database/**/*.cpp"
DB_LITERAL = re.compile(r'(?:"(?:[^"\\\n]|\\.)*"\s*)+')
DB_MESSAGE = re.compile(r"(?:[A-Z][A-Za-z']*|%\d|'%\d')(?: \S+)+(?:[.!?]|: %\d)")


def tokens(line):
    """Splits a line as the resource loader does: words, and quoted texts with \\n, \\t escapes."""
    out, i, n = [], 0, len(line)
    while i < n:
        while i < n and line[i].isspace():
            i += 1
        if i >= n:
            break
        if line[i] == '"':
            i += 1
            tok = ""
            while i < n and line[i] != '"':
                if line[i] == "\\" and i + 1 < n:
                    i += 1
                    tok += {"n": "\n", "t": "\t"}.get(line[i], line[i])
                else:
                    tok += line[i]
                i += 1
            i += 1
            out.append(tok)
        else:
            j = i
            while j < n and not line[j].isspace():
                j += 1
            out.append(line[i:j])
            i = j
    return out


def read_lines(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [l.rstrip("\n") for l in f]


def strings(path):
    found = {}
    for line in read_lines(path):
        t = tokens(line)
        if len(t) >= 2 and re.fullmatch(r"\d+|0x[0-9A-Fa-f]+", t[0]):
            found[t[0]] = t[1]
    return found


def menus(path):
    """Each menu as a list of (path, kind, text): kind is the item's number, SEPARATOR or POPUP."""
    found, lines, i = {}, read_lines(path), 0
    while i < len(lines):
        t = tokens(lines[i])
        i += 1
        if len(t) >= 2 and t[0] == "MENU":
            items, stack, counters = [], [], [0]
            while i < len(lines):
                u = tokens(lines[i])
                i += 1
                if not u or u[0].startswith("#"):
                    continue
                if u[0] == "END":
                    if not stack:
                        break
                    stack.pop()
                    counters.pop()
                    continue
                counters[-1] += 1
                where = "/".join(str(c) for c in counters)
                if u[0] == "POPUP":
                    items.append((where, "POPUP", u[1] if len(u) > 1 else ""))
                    stack.append(where)
                    counters.append(0)
                elif u[0] == "SEPARATOR":
                    items.append((where, "SEPARATOR", None))
                else:
                    items.append((where, u[1] if len(u) > 1 else "?", u[2] if len(u) > 2 else ""))
            found[t[1]] = items
    return found


def dbmessages(path):
    """Source text to translation: the file's quoted lines taken in pairs."""
    quoted = [tokens(l)[0] for l in read_lines(path) if l.startswith('"')]
    return dict(zip(quoted[0::2], quoted[1::2]))


def database_messages(root):
    """{text: "file:line" of its first use} for every message the database sources word."""
    found = {}
    for path in sorted(glob.glob(os.path.join(root, DB_SOURCES), recursive=True)):
        rel = os.path.relpath(path, root)
        if "/tests/" in "/" + rel:
            continue
        with open(path, encoding="utf-8") as f:
            source = f.read()
        for m in DB_LITERAL.finditer(source):
            text = "".join(tokens(m.group(0)))
            if DB_MESSAGE.fullmatch(text):
                found.setdefault(text, "%s:%d" % (rel, source.count("\n", 0, m.start()) + 1))
    return found


def dialog_texts(root):
    """The Cyrillic texts of the dialog templates: {"DIALOG/control": text}, control being CAPTION,
    the control's id, or #n for the n-th control without one (as the loader keys translations)."""
    found = {}
    for path in sorted(glob.glob(os.path.join(root, "resources/dialogs/*.dlg"))):
        dialog, count = None, 0
        for line in read_lines(path):
            t = tokens(line)
            if not t or t[0].startswith("#"):
                continue
            if t[0] == "DIALOG":
                dialog = t[1]
            elif t[0] == "CAPTION" and len(t) > 1:
                if CYRILLIC.search(t[1]):
                    found[dialog + "/CAPTION"] = t[1]
            elif t[0] not in ("FONT", "STYLE") and len(t) >= 8:
                count += 1
                control = "#%d" % count if int(t[1], 0) == -1 else str(int(t[1], 0))
                if CYRILLIC.search(t[7]):
                    found[dialog + "/" + control] = t[7]
    return found


def translated_dialogs(path):
    found = {}
    for line in read_lines(path):
        t = tokens(line)
        if len(t) >= 4 and t[0] == "DIALOGTEXT":
            found[t[1] + "/" + t[2]] = t[3]
    return found


def judge(lang, russian, text):
    """Why `text` is no counterpart of `russian` in `lang`, or None."""
    if text is None:
        return "missing"
    if not text.strip() and russian.strip():
        return "empty"
    if lang == "eng" and CYRILLIC.search(text):
        return "Russian or Ukrainian in English: " + repr(text)
    if lang == "ukr" and NOT_UKRAINIAN.search(text):
        return "Russian in Ukrainian: " + repr(text)
    return None


def problems(root):
    """Every missing counterpart as (kind, id, why)."""
    res = os.path.join(root, "resources")
    found = []
    rus = strings(os.path.join(res, "rus/strings.txt"))
    for lang in LANGS:
        other = strings(os.path.join(res, lang, "strings.txt"))
        for sid, text in rus.items():
            why = judge(lang, text, other.get(sid))
            if why:
                found.append(("string", sid, lang + ": " + why))
    rus_menus = menus(os.path.join(res, "rus/menus.txt"))
    for lang in LANGS:
        other = menus(os.path.join(res, lang, "menus.txt"))
        for mid, items in rus_menus.items():
            theirs = other.get(mid)
            if theirs is None:
                found.append(("menu", mid, lang + ": missing"))
                continue
            shape = [(w, k) for w, k, _ in items]
            if shape != [(w, k) for w, k, _ in theirs]:
                found.append(("menu", mid, lang + ": not the items of the Russian menu in its order"))
                continue
            for (where, kind, text), (_, _, their) in zip(items, theirs):
                why = None if kind == "SEPARATOR" else judge(lang, text, their)
                if why:
                    found.append(("menu", mid + "/" + where, lang + ": " + why))
    rus_db = dbmessages(os.path.join(res, "rus/dbmessages.txt"))
    ukr_db = dbmessages(os.path.join(res, "ukr/dbmessages.txt"))
    eng_db = dbmessages(os.path.join(res, "eng/dbmessages.txt"))
    for source in sorted(set(rus_db) | set(ukr_db)):
        for lang, table in (("rus", rus_db), ("ukr", ukr_db)):
            if not table.get(source, "").strip():
                found.append(("dbmessage", source, lang + ": missing"))
        # What the database words in Russian, English shows through its own catalogue.
        if CYRILLIC.search(source):
            why = judge("eng", source, eng_db.get(source))
            if why:
                found.append(("dbmessage", source, "eng: " + why))
    for text, where in sorted(database_messages(root).items()):
        if text not in rus_db and text not in ukr_db:
            found.append(("dbmessage", text, "rus and ukr: missing (%s)" % where))
    texts = dialog_texts(root)
    for lang in LANGS:
        other = translated_dialogs(os.path.join(res, lang, "dialogs.txt"))
        for key, text in texts.items():
            why = judge(lang, text, other.get(key))
            if why:
                found.append(("dialog", key, lang + ": " + why))
    for path in sorted(glob.glob(os.path.join(root, PAGES))):
        with open(path, encoding="utf-8") as f:
            page = PAGE_MARK.sub("", f.read())
        if CYRILLIC.search(page):
            found.append(("page", os.path.relpath(path, root), "Russian text outside the marks {{id}}"))
    return found


def allowed(root):
    lines = {}
    for n, line in enumerate(read_lines(os.path.join(root, ALLOW)), 1):
        if not line.strip() or line.startswith("#"):
            continue
        m = re.fullmatch(r"(\w+) (.+?)\s+# *\S.*", line)
        if not m:
            print("%s:%d: a line is 'kind id  # why'" % (ALLOW, n))
            lines[("", str(n))] = None
            continue
        lines[(m.group(1), m.group(2))] = n
    return lines


def check(root):
    allow = allowed(root)
    found = problems(root)
    used, failed = set(), any(v is None for v in allow.values())
    for kind, ident, why in found:
        if (kind, ident) in allow:
            used.add((kind, ident))
            continue
        failed = True
        print("%s %s: %s" % (kind, ident, why))
    for key, n in allow.items():
        if n is not None and key not in used:
            failed = True
            print("%s:%d: %s %s excuses nothing; remove the line" % (ALLOW, n, key[0], key[1]))
    if failed:
        print("Give each text its English and Ukrainian counterpart (resources/eng, resources/ukr), and each "
              "database message its Russian and Ukrainian text (resources/rus, resources/ukr dbmessages.txt), "
              "or, when it is the same in every language by nature or no message, a line in %s with the "
              "reason." % ALLOW)
    return 1 if failed else 0


def self_test():
    """Plants each kind of missing text in a small tree and wants it found; the whole tree passes."""
    files = {
        "resources/rus/strings.txt": '1 "Папка"\n2 "OK"\n3 "Банк"\n',
        "resources/eng/strings.txt": '1 "Folder"\n2 "OK"\n3 "Банк"\n',
        "resources/ukr/strings.txt": '1 "Тека"\n2 "OK"\n3 "Банк"\n',
        "resources/rus/menus.txt": 'MENU 7\n  POPUP "Файл"\n    MENUITEM 5 "&Открыть"\n    SEPARATOR\n  END\nEND\n',
        "resources/eng/menus.txt": 'MENU 7\n  POPUP "File"\n    MENUITEM 5 "&Open"\n    SEPARATOR\n  END\nEND\n',
        "resources/ukr/menus.txt": 'MENU 7\n  POPUP "Файл"\n    MENUITEM 5 "&Відкрити"\n    SEPARATOR\n  END\nEND\n',
        "resources/rus/dbmessages.txt": '"A name."\n"Имя."\n"Нет!"\n"Нет!"\n',
        "resources/ukr/dbmessages.txt": '"A name."\n"Ім\'я."\n"Нет!"\n"Ні!"\n',
        "resources/eng/dbmessages.txt": '"Нет!"\n"No!"\n',
        "database/names.cpp": 'throw Error(Kind::BadInput, QStringLiteral("A "\n    "name."));\n'
                              'q.run(QStringLiteral("SELECT name FROM t"));\nthrow Error(Kind::Refused, "Нет!");\n'
                              'const char* kWord = "name"; // a part, not a sentence\n',
        "database/tests/names_test.cpp": 'EXPECT_EQ(text, QStringLiteral("A test wording."));\n',
        "resources/dialogs/9.dlg": 'DIALOG 9 10 10\nCAPTION "Окно"\nFONT 8 "MS Shell Dlg"\n'
                                   'LTEXT -1 1 1 5 5 "" "Текст:"\nPUSHBUTTON 2 1 1 5 5 "" "Отмена"\n'
                                   'PUSHBUTTON 1 1 1 5 5 "" "OK"\n',
        "resources/eng/dialogs.txt": 'DIALOGTEXT 9 CAPTION "Window"\nDIALOGTEXT 9 #1 "Text:"\n'
                                     'DIALOGTEXT 9 2 "Cancel"\n',
        "resources/ukr/dialogs.txt": 'DIALOGTEXT 9 CAPTION "Вікно"\nDIALOGTEXT 9 #1 "Текст:"\n'
                                     'DIALOGTEXT 9 2 "Скасувати"\n',
        "program/view/pages/home.htm": "<title>{{1}}</title><p>{{3}}</p>\n",
        ALLOW: "string 3  # a name that stays as it is\n",
    }
    # Each plant: the file it changes, the text replaced and by what, and the report wanted.
    plants = [
        ("resources/eng/strings.txt", '1 "Folder"\n', "", "string 1: eng: missing"),
        ("resources/ukr/strings.txt", '"Тека"', '"Файлы"', "string 1: ukr: Russian in Ukrainian"),
        ("resources/eng/strings.txt", '"Folder"', '""', "string 1: eng: empty"),
        ("resources/eng/menus.txt", '"&Open"', '"&Открыть"', "menu 7/1/1: eng: Russian"),
        ("resources/eng/menus.txt", "    SEPARATOR\n", "", "menu 7: eng: not the items"),
        ("resources/ukr/menus.txt", "MENU 7", "MENU 8", "menu 7: ukr: missing"),
        ("resources/rus/dbmessages.txt", '"Имя."', '""', "dbmessage A name.: rus: missing"),
        ("resources/eng/dbmessages.txt", '"No!"', '"Нет!"', "dbmessage Нет!: eng: Russian"),
        ("database/names.cpp", '"Нет!"', '"The name %1 is taken."',
         "dbmessage The name %1 is taken.: rus and ukr: missing (database/names.cpp:4)"),
        ("database/names.cpp", "", 'Error(QStringLiteral("The link was lost: %1"));\n',
         "dbmessage The link was lost: %1: rus and ukr: missing (database/names.cpp:1)"),
        ("resources/eng/dialogs.txt", 'DIALOGTEXT 9 2 "Cancel"\n', "", "dialog 9/2: eng: missing"),
        ("resources/ukr/dialogs.txt", '"Вікно"', '"Объект"', "dialog 9/CAPTION: ukr: Russian"),
        ("program/view/pages/home.htm", "{{3}}", "Банк", "page program/view/pages/home.htm"),
        (ALLOW, "", "menu 7/1  # planted\n", "menu 7/1 excuses nothing"),
        (ALLOW, "  # a name that stays as it is", "", "a line is 'kind id  # why'"),
    ]
    import contextlib
    import io

    def run(changed):
        with tempfile.TemporaryDirectory() as root:
            for name, text in files.items():
                if name == changed[0]:
                    assert changed[1] in text, changed
                    text = text.replace(changed[1], changed[2], 1) if changed[1] else changed[2] + text
                os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
                with open(os.path.join(root, name), "w", encoding="utf-8") as f:
                    f.write(text)
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                code = check(root)
            return code, out.getvalue()

    failures = 0
    code, out = run(("", "", ""))
    if code != 0:
        print("self-test: the sound tree fails:\n" + out)
        failures += 1
    for plant in plants:
        code, out = run(plant)
        if code != 1 or plant[3] not in out:
            print("self-test: %r not reported as %r:\n%s" % (plant[:3], plant[3], out))
            failures += 1
    print("self-test: %d of %d cases fail" % (failures, len(plants) + 1) if failures else "self-test: passed")
    return 1 if failures else 0


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    if "--self-test" in argv:
        return self_test()
    return check(root)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
