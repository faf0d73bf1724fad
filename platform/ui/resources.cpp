/*
 * Loads two Qt resource libraries, one neutral and one for the interface language, and answers
 * lookups by numeric id. LoadLibraries mounts each under its own root and parses its text files
 * into the tables of a Library; before that, lookups find nothing. Most lookups try the language
 * library first and then the neutral one, while bitmaps and command images come from the neutral
 * one alone. Dialog templates are read and parsed at each request, with translated texts laid over
 * them. The menu builders at the end turn parsed menus into Qt actions that carry the command id
 * as their data.
 */
#include "platform/ui/resources.h"

#include "platform/core/lcid.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProcessEnvironment>
#include <QResource>
#include <QTranslator>

#include <map>
#include <memory>

namespace {

// Separate roots let both libraries contain files of the same name without one hiding the other.
const QString kNeutralRoot = QStringLiteral("/zemneu");
const QString kLanguageRoot = QStringLiteral("/zemlng");

// One bitmap put together from single images. Cells are square: cx serves as width and height.
struct BitmapTemplate {
    int cx = 16;
    QStringList files; // "-" for an empty cell
};

// The parsed contents of one library file. path and root must stay exactly as they were
// registered, since Qt needs the same pair to unregister it.
struct Library {
    QString path;
    bool loaded = false;
    std::map<UINT, QString> strings;
    std::map<UINT, MenuItemTemplate> menus;
    std::map<UINT, std::vector<ACCEL>> accelerators;
    std::map<UINT, ToolBarTemplate> toolbars;
    std::map<UINT, BitmapTemplate> bitmaps;
    std::map<UINT, QString> icons;
    std::map<UINT, QString> cursors;
    std::map<UINT, QString> commandImages;
    // Translated texts of dialog templates: key "id/CAPTION", "id/<control id>" or "id/#n".
    QHash<QString, QString> dialogTexts;
    QString root;
};

// Created at first use and kept for the whole run; loading another file replaces the contents, not
// the object.
Library& neutral()
{
    static Library l;
    l.root = kNeutralRoot;
    return l;
}

Library& language()
{
    static Library l;
    l.root = kLanguageRoot;
    return l;
}

// A file that cannot be opened gives the same empty text as an empty file, so optional files need
// no check.
QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Blank and comment lines stay in the list as empty strings, so that an index still matches the
// line number that ParseDialog reports. A # or // counts as a comment only at the start of a line
// and is kept inside a text.
QStringList lines(const QString& text)
{
    QStringList out;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        QString l = raw.trimmed();
        if (l.isEmpty() || l.startsWith(QLatin1Char('#')) || l.startsWith(QLatin1String("//")))
            out << QString();
        else
            out << l;
    }
    return out;
}

// "0x1F" and "31" both give 31. Text that is not a number gives 0, and only ok tells it from a
// real 0.
UINT toId(const QString& s, bool* ok = nullptr)
{
    return s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? s.mid(2).toUInt(ok, 16) : s.toUInt(ok, 10);
}

// MENU blocks: POPUP "text" ... END, MENUITEM id "text", SEPARATOR.
bool parseMenuBody(const QStringList& ls, int& i, MenuItemTemplate& into)
{
    // i is shared with the caller and with the nested calls. On success it rests on the END line,
    // and the caller's own loop steps past it. An unknown or incomplete line, or text that stops
    // before END, fails the whole menu including its outer levels.
    for (; i < ls.size(); ++i) {
        if (ls[i].isEmpty())
            continue;
        // A line that is not empty gives at least one token, so t[0] exists.
        QStringList t = CResources::Tokenize(ls[i]);
        if (t[0] == QLatin1String("END"))
            return true;
        if (t[0] == QLatin1String("SEPARATOR")) {
            MenuItemTemplate sep;
            sep.separator = true;
            into.children.push_back(sep);
        } else if (t[0] == QLatin1String("MENUITEM") && t.size() >= 3) {
            MenuItemTemplate item;
            item.id = toId(t[1]);
            item.text = t[2];
            into.children.push_back(item);
        } else if (t[0] == QLatin1String("POPUP") && t.size() >= 2) {
            MenuItemTemplate popup;
            popup.popup = true;
            popup.text = t[1];
            ++i;
            if (!parseMenuBody(ls, i, popup))
                return false;
            into.children.push_back(std::move(popup));
        } else {
            return false;
        }
    }
    return false;
}

// One grammar serves all the files of a library. Unknown lines are skipped, and a later entry
// replaces an earlier one with the same id.
void parseLibraryText(Library& lib, const QString& text)
{
    QStringList ls = lines(text);
    for (int i = 0; i < ls.size(); ++i) {
        if (ls[i].isEmpty())
            continue;
        QStringList t = CResources::Tokenize(ls[i]);
        const QString& kw = t[0];
        bool isNumber = false;
        UINT number = toId(kw, &isNumber);
        if (isNumber && t.size() >= 2) { // a string: id "text"
            lib.strings[number] = t[1];
        } else if (kw == QLatin1String("MENU") && t.size() >= 2) {
            MenuItemTemplate menu;
            menu.popup = true;
            ++i;
            // A menu that fails to parse is dropped whole, and reading goes on after the line that
            // stopped it.
            if (parseMenuBody(ls, i, menu))
                lib.menus[toId(t[1])] = std::move(menu);
        } else if (kw == QLatin1String("ACCELERATORS") && t.size() >= 2) {
            std::vector<ACCEL> table;
            for (++i; i < ls.size() && ls[i] != QLatin1String("END"); ++i) {
                QStringList a = CResources::Tokenize(ls[i]);
                // Each line holds a key and a command id. Keys are read in the portable form, such
                // as Ctrl+S, so the table does not depend on the interface language.
                if (a.size() >= 2)
                    table.push_back({QKeySequence(a[0], QKeySequence::PortableText), toId(a[1])});
            }
            lib.accelerators[toId(t[1])] = std::move(table);
        } else if (kw == QLatin1String("TOOLBAR") && t.size() >= 4) {
            ToolBarTemplate tb;
            tb.id = toId(t[1]);
            tb.cx = t[2].toInt();
            tb.cy = t[3].toInt();
            // The ids may be spread over several lines. A 0 marks a place without a command, which
            // LoadBitmap leaves out when it builds the strip.
            for (++i; i < ls.size() && ls[i] != QLatin1String("END"); ++i)
                for (const QString& c : CResources::Tokenize(ls[i]))
                    tb.commands.push_back(toId(c));
            lib.toolbars[tb.id] = tb;
        } else if (kw == QLatin1String("BITMAP") && t.size() >= 3) {
            BitmapTemplate bm;
            bm.cx = t[2].toInt();
            // Cells in order, or "index:name" for a cell at a fixed index; missing cells stay
            // empty so that the indexes the program relies on do not move.
            for (++i; i < ls.size() && ls[i] != QLatin1String("END"); ++i) {
                for (const QString& tok : CResources::Tokenize(ls[i])) {
                    // The cells "new 3:open save" put new at 0, open at 3 and save at 4, while 1
                    // and 2 are filled with "-". A cell without an index goes after the last one
                    // so far.
                    int colon = tok.indexOf(QLatin1Char(':'));
                    int at = colon > 0 ? tok.left(colon).toInt() : int(bm.files.size());
                    QString name = colon > 0 ? tok.mid(colon + 1) : tok;
                    while (bm.files.size() <= at)
                        bm.files << QStringLiteral("-");
                    bm.files[at] = name == QLatin1String("-") ? name : QStringLiteral("icons/%1.png").arg(name);
                }
            }
            lib.bitmaps[toId(t[1])] = bm;
        } else if (kw == QLatin1String("ICON") && t.size() >= 3) {
            lib.icons[toId(t[1])] = QStringLiteral("icons/%1.png").arg(t[2]);
        } else if (kw == QLatin1String("CURSOR") && t.size() >= 3) {
            lib.cursors[toId(t[1])] = t[2];
        } else if (kw == QLatin1String("COMMAND") && t.size() >= 3) {
            lib.commandImages[toId(t[1])] = QStringLiteral("icons/%1.png").arg(t[2]);
        } else if (kw == QLatin1String("DIALOGTEXT") && t.size() >= 4) {
            lib.dialogTexts.insert(t[1] + QLatin1Char('/') + t[2], t[3]);
        }
    }
}

// Always unloads what was there first, so a failed load leaves the library empty rather than on
// its old contents. An empty path means unload only, and succeeds.
bool loadLibrary(Library& lib, const QString& path)
{
    if (lib.loaded) {
        // Has to come before the reset, which would lose the path that the unregistering needs.
        // The root is carried over by hand for the same reason.
        QResource::unregisterResource(lib.path, lib.root);
        QString root = lib.root;
        lib = Library();
        lib.root = root;
    }
    if (path.isEmpty())
        return true;
    if (!QResource::registerResource(path, lib.root))
        return false;
    lib.loaded = true;
    lib.path = path;
    const QString base = QLatin1Char(':') + lib.root + QLatin1Char('/');
    // The same four names are tried in either library, and those it does not contain add nothing.
    for (const char* name : {"neutral.txt", "strings.txt", "menus.txt", "dialogs.txt"})
        parseLibraryText(lib, readText(base + QLatin1String(name)));
    return true;
}

QPixmap loadImage(const Library& lib, const QString& file)
{
    if (file.isEmpty() || file == QLatin1String("-"))
        return {};
    return QPixmap(QLatin1Char(':') + lib.root + QLatin1Char('/') + file);
}

// Image k is drawn at k * cx, so the fourth of 16-pixel cells starts at 48. A null image leaves
// its cell transparent and the later ones keep their index. With no images the strip is still one
// empty cell wide, never a pixmap of zero width.
QPixmap stripOf(const std::vector<QPixmap>& images, int cx, int cy)
{
    QPixmap strip(std::max(1, int(images.size())) * cx, cy);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    for (size_t k = 0; k < images.size(); ++k)
        if (!images[k].isNull())
            p.drawPixmap(int(k) * cx, 0, images[k].scaled(cx, cy, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return strip;
}

// Searches one table of both libraries, the language library first. The pointer leads into that
// table and is good only until the library is loaded again, so callers copy the value. Map cannot
// be deduced from a lambda and is named at each call.
template <typename Map>
auto findIn(const Map& (*pick)(const Library&), UINT id) -> const typename Map::mapped_type*
{
    for (const Library* lib : {&language(), &neutral()}) {
        const Map& m = pick(*lib);
        auto it = m.find(id);
        if (it != m.end())
            return &it->second;
    }
    return nullptr;
}

} // namespace

bool CResources::LoadLibraries(const QString& neutralPath, const QString& languagePath)
{
    // Both paths are checked before anything is unloaded, so a mistyped name leaves the current
    // libraries in use.
    for (const QString& p : {neutralPath, languagePath})
        if (!p.isEmpty() && !QFileInfo::exists(p))
            return false;
    if (!loadLibrary(neutral(), neutralPath))
        return false;
    if (!loadLibrary(language(), languagePath)) {
        // The neutral library is dropped again, so that the program does not go on with new
        // neutral resources and no language.
        loadLibrary(neutral(), QString());
        return false;
    }
    return true;
}

void CResources::UnloadLibraries()
{
    loadLibrary(neutral(), QString());
    loadLibrary(language(), QString());
}

QString CResources::NeutralPath()
{
    return neutral().path;
}
QString CResources::LanguagePath()
{
    return language().path;
}

// The first bit tested wins when both are set, and with neither the Russian library is named.
// SetToolkitLanguage reads the same bits in the same order, which keeps Qt's own texts in step
// with the library.
QString CResources::LanguageLibraryName(DWORD optionFlags)
{
    if (optionFlags & 0x1000000)
        return QStringLiteral("lngeng74.rll");
    if (optionFlags & 0x800000)
        return QStringLiteral("lngukr74.rll");
    return QStringLiteral("lngrus74.rll");
}

void CResources::SetToolkitLanguage(DWORD optionFlags)
{
    // Remembers the translator across calls, so that changing the language removes the old one
    // instead of stacking a second on top.
    static QTranslator* installed = nullptr;
    QLocale locale(QLocale::Russian, QLocale::Russia);
    if (optionFlags & 0x1000000)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    else if (optionFlags & 0x800000)
        locale = QLocale(QLocale::Ukrainian, QLocale::Ukraine);
    QLocale::setDefault(locale);
    // The script engine's error texts speak the interface language; the user locale that value
    // conversions follow stays as it is.
    SetUserDefaultUILanguage(locale.language() == QLocale::English     ? LCID_ENGLISH_US
                             : locale.language() == QLocale::Ukrainian ? LCID_UKRAINIAN
                                                                       : LCID_RUSSIAN);
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    if (locale.language() == QLocale::English)
        return; // Qt's texts are English already
    auto translator = std::make_unique<QTranslator>();
    // If loading or installing fails, the unique_ptr frees the translator, installed stays null
    // and Qt's texts remain English. It is released only once the application uses it.
    if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        && QCoreApplication::installTranslator(translator.get()))
        installed = translator.release();
}

// The environment variable, when set, takes precedence over the program's own folder.
QString CResources::LibraryFolder()
{
    QString env = qEnvironmentVariable("ZEMVIK_RESOURCE_DIR");
    if (!env.isEmpty())
        return env;
    return QCoreApplication::applicationDirPath();
}

// Keeps an absent string apart from one that is present but empty; LoadString answers an empty
// text for both.
std::optional<QString> CResources::FindString(UINT id)
{
    const QString* s =
        findIn<std::map<UINT, QString>>([](const Library& l) -> const std::map<UINT, QString>& { return l.strings; }, id);
    return s ? std::optional<QString>(*s) : std::nullopt;
}

std::optional<QByteArray> CResources::LoadFile(const QString& name)
{
    // Cleaning first folds "a/../../b" into "../b", so a path that leads out of the root shows it
    // at the start, where the next test looks. Absolute names are refused as well.
    const QString clean = QDir::cleanPath(name);
    if (clean.isEmpty() || clean.startsWith(QLatin1String("..")) || clean.startsWith(QLatin1Char('/')))
        return std::nullopt;
    // The language library's file hides a neutral one of the same name.
    for (const Library* lib : {&language(), &neutral()}) {
        if (!lib->loaded)
            continue;
        QFile f(QLatin1Char(':') + lib->root + QLatin1Char('/') + clean);
        if (f.open(QIODevice::ReadOnly))
            return f.readAll();
    }
    return std::nullopt;
}

QString CResources::LoadString(UINT id)
{
    return FindString(id).value_or(QString());
}

std::optional<MenuItemTemplate> CResources::LoadMenu(UINT id)
{
    const MenuItemTemplate* m = findIn<std::map<UINT, MenuItemTemplate>>(
        [](const Library& l) -> const std::map<UINT, MenuItemTemplate>& { return l.menus; }, id);
    return m ? std::optional<MenuItemTemplate>(*m) : std::nullopt;
}

// An unknown id gives an empty table, the same as a table without entries.
std::vector<ACCEL> CResources::LoadAccelerators(UINT id)
{
    const std::vector<ACCEL>* a = findIn<std::map<UINT, std::vector<ACCEL>>>(
        [](const Library& l) -> const std::map<UINT, std::vector<ACCEL>>& { return l.accelerators; }, id);
    return a ? *a : std::vector<ACCEL>();
}

std::optional<ToolBarTemplate> CResources::LoadToolBar(UINT id)
{
    const ToolBarTemplate* t = findIn<std::map<UINT, ToolBarTemplate>>(
        [](const Library& l) -> const std::map<UINT, ToolBarTemplate>& { return l.toolbars; }, id);
    return t ? std::optional<ToolBarTemplate>(*t) : std::nullopt;
}

// The language library is not asked, even if it has COMMAND lines. An unknown command gives a null
// pixmap, which callers test for.
QPixmap CResources::CommandImage(UINT cmd)
{
    const Library& lib = neutral();
    auto it = lib.commandImages.find(cmd);
    return it == lib.commandImages.end() ? QPixmap() : loadImage(lib, it->second);
}

// A BITMAP entry wins over a tool bar of the same id. Its cells without an image stay in the
// strip, so the positions do not shift.
QPixmap CResources::LoadBitmap(UINT id)
{
    const Library& lib = neutral();
    auto bm = lib.bitmaps.find(id);
    if (bm != lib.bitmaps.end()) {
        std::vector<QPixmap> images;
        for (const QString& f : bm->second.files)
            images.push_back(loadImage(lib, f));
        return stripOf(images, bm->second.cx, bm->second.cx);
    }
    // A tool bar's strip is made of its commands' images; id + 1 gives the disabled strip.
    bool disabled = false;
    auto tb = LoadToolBar(id);
    // For a tool bar 200, id 201 gives the greyed strip, unless 201 is itself a bitmap or a tool
    // bar. The test for id > 0 keeps id - 1 from wrapping round to the largest UINT.
    if (!tb && id > 0) {
        tb = LoadToolBar(id - 1);
        disabled = tb.has_value();
    }
    if (!tb)
        return {};
    std::vector<QPixmap> images;
    for (UINT cmd : tb->commands) {
        // Places without a command take no cell, so the ids 101, 0, 102 give a strip of two images
        // with 102 at index 1.
        if (cmd == 0)
            continue;
        QPixmap img = CommandImage(cmd);
        if (disabled && !img.isNull())
            img = QIcon(img).pixmap(img.size(), QIcon::Disabled);
        // Added even when null: a command without an image must still take up its cell, or the
        // buttons after it would show the wrong picture.
        images.push_back(img);
    }
    return stripOf(images, tb->cx, tb->cy);
}

QIcon CResources::LoadIcon(UINT id)
{
    // Not done through findIn, because the image has to be read below the root of the library that
    // named it. The first library with the id decides, even if its image cannot be loaded.
    for (const Library* lib : {&language(), &neutral()}) {
        auto it = lib->icons.find(id);
        if (it != lib->icons.end())
            return QIcon(loadImage(*lib, it->second));
    }
    return {};
}

std::optional<QCursor> CResources::LoadCursor(UINT id)
{
    static const QHash<QString, Qt::CursorShape> shapes = {
        {QStringLiteral("Arrow"), Qt::ArrowCursor},     {QStringLiteral("SizeHor"), Qt::SizeHorCursor},
        {QStringLiteral("SizeVer"), Qt::SizeVerCursor}, {QStringLiteral("SplitH"), Qt::SplitHCursor},
        {QStringLiteral("SplitV"), Qt::SplitVCursor},   {QStringLiteral("Hand"), Qt::PointingHandCursor},
        {QStringLiteral("Cross"), Qt::CrossCursor},     {QStringLiteral("SizeAll"), Qt::SizeAllCursor},
        {QStringLiteral("Drag"), Qt::DragMoveCursor},   {QStringLiteral("Forbidden"), Qt::ForbiddenCursor},
        {QStringLiteral("Wait"), Qt::WaitCursor},
    };
    for (const Library* lib : {&language(), &neutral()}) {
        auto it = lib->cursors.find(id);
        // A shape name that is not in the table counts as not found, so the neutral library still
        // gets its turn.
        if (it != lib->cursors.end() && shapes.contains(it->second))
            return QCursor(shapes.value(it->second));
    }
    return std::nullopt;
}

// The first library with a file for the id decides. If that text does not parse, the answer is
// empty and the other library is not tried.
std::optional<DialogTemplate> CResources::LoadDialog(UINT id)
{
    for (Library* lib : {&language(), &neutral()}) {
        if (!lib->loaded)
            continue;
        QString text = readText(QStringLiteral(":%1/dialogs/%2.dlg").arg(lib->root).arg(id));
        if (text.isEmpty())
            continue;
        auto t = ParseDialog(text);
        if (!t)
            return std::nullopt;
        // The language library's translations of the template's texts.
        const QString prefix = QString::number(id) + QLatin1Char('/');
        auto it = lib->dialogTexts.find(prefix + QLatin1String("CAPTION"));
        if (it != lib->dialogTexts.end())
            t->caption = *it;
        // Static controls share one id, so they are found by their place among all controls,
        // counted from 1. In dialog 130 a static in third place has the key "130/#3", and a
        // control with id 1001 has "130/1001". Moving controls within a template therefore moves
        // the static texts. Keys are compared as text, so ids in DIALOGTEXT lines have to be
        // decimal.
        for (size_t k = 0; k < t->controls.size(); ++k) {
            ControlTemplate& c = t->controls[k];
            QString key = c.id == IDC_STATIC ? prefix + QLatin1Char('#') + QString::number(k + 1)
                                             : prefix + QString::number(c.id);
            auto ct = lib->dialogTexts.find(key);
            if (ct != lib->dialogTexts.end())
                c.text = *ct;
        }
        return t;
    }
    return std::nullopt;
}

// Splits at white space, with a quoted text as one token, which may be empty. Inside quotes \n and
// \t become the control characters, and a backslash before any other character gives that
// character, so \" is a quote. Without a closing quote the token runs to the end of the line.
// Quotes count only at the start of a token: ab"c d" gives ab"c and d".
QStringList CResources::Tokenize(const QString& line)
{
    QStringList out;
    int i = 0;
    const int n = line.size();
    while (i < n) {
        while (i < n && line[i].isSpace())
            ++i;
        if (i >= n)
            break;
        QString tok;
        if (line[i] == QLatin1Char('"')) {
            ++i;
            while (i < n && line[i] != QLatin1Char('"')) {
                if (line[i] == QLatin1Char('\\') && i + 1 < n) {
                    QChar e = line[++i];
                    tok += e == QLatin1Char('n') ? QChar(u'\n') : e == QLatin1Char('t') ? QChar(u'\t') : e;
                } else {
                    tok += line[i];
                }
                ++i;
            }
            ++i;
        } else {
            while (i < n && !line[i].isSpace())
                tok += line[i++];
        }
        out << tok;
    }
    return out;
}

// Either the whole template is read or nothing is returned, with the first problem and its line
// number in error if the caller passed one.
std::optional<DialogTemplate> CResources::ParseDialog(const QString& text, QString* error)
{
    DialogTemplate t;
    bool haveHeader = false;
    int lineNo = 0;
    auto fail = [&](const QString& why) -> std::optional<DialogTemplate> {
        if (error)
            *error = QStringLiteral("line %1: %2").arg(lineNo).arg(why);
        return std::nullopt;
    };
    for (const QString& l : lines(text)) {
        ++lineNo;
        if (l.isEmpty())
            continue;
        QStringList tk = Tokenize(l);
        const QString& kw = tk[0];
        if (kw == QLatin1String("DIALOG")) {
            if (tk.size() < 4)
                return fail(QStringLiteral("DIALOG id cx cy"));
            t.id = toId(tk[1]);
            t.cx = tk[2].toInt();
            t.cy = tk[3].toInt();
            haveHeader = true;
        } else if (kw == QLatin1String("CAPTION") && tk.size() >= 2) {
            t.caption = tk[1];
        } else if (kw == QLatin1String("FONT") && tk.size() >= 3) {
            t.pointSize = tk[1].toInt();
            t.fontFace = tk[2];
        } else if (kw == QLatin1String("STYLE")) {
            // The remaining tokens are the styles, one each, whereas a control has all its styles
            // in one quoted token.
            t.styles = tk.mid(1);
        } else {
            // KIND id x y cx cy "STYLES" "text"
            if (tk.size() < 6)
                return fail(QStringLiteral("control needs kind, id and a rectangle"));
            ControlTemplate c;
            c.kind = kw;
            bool ok = true;
            c.id = tk[1].toInt(&ok, 0); // decimal, or hexadecimal with 0x
            int* fields[] = {&c.x, &c.y, &c.cx, &c.cy};
            // Stops at the first bad number, so that a good one after it cannot set ok back to
            // true.
            for (int k = 0; k < 4 && ok; ++k)
                *fields[k] = tk[2 + k].toInt(&ok);
            if (!ok)
                return fail(QStringLiteral("bad number"));
            if (tk.size() > 6)
                c.styles = tk[6].split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (tk.size() > 7)
                c.text = tk[7];
            t.controls.push_back(c);
        }
    }
    // The DIALOG line may stand anywhere, so its absence is known only at the end; the error then
    // names the last line.
    if (!haveHeader)
        return fail(QStringLiteral("no DIALOG line"));
    return t;
}

// --- menus ----------------------------------------------------------------------------------

namespace {

// The text is split at the tab: "Save\tCtrl+S" becomes the label Save and the shortcut Ctrl+S.
// Without a tab the action has no shortcut.
QAction* makeAction(QObject* parent, const MenuItemTemplate& item)
{
    QString text = item.text;
    QString shortcut;
    int tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0) {
        shortcut = text.mid(tab + 1);
        text = text.left(tab);
    }
    auto* a = new QAction(text, parent);
    // Ties the action to its command; AfxActionId reads it back.
    a->setData(item.id);
    if (!shortcut.isEmpty())
        a->setShortcut(QKeySequence(shortcut, QKeySequence::PortableText));
    // The key is handled by the accelerator table; the menu only shows it.
    a->setShortcutContext(Qt::WidgetShortcut);
    QPixmap img = CResources::CommandImage(item.id);
    if (!img.isNull())
        a->setIcon(QIcon(img));
    return a;
}

// Shared by menu bars and menus, and nested through AfxBuildMenu for each popup. Items are
// appended to what is there, so filling the same menu twice doubles it. The container is the
// parent of the new actions and deletes them with itself.
template <typename Container>
void fill(Container* c, const MenuItemTemplate& menu)
{
    for (const MenuItemTemplate& item : menu.children) {
        if (item.separator) {
            c->addSeparator();
        } else if (item.popup) {
            QMenu* sub = c->addMenu(item.text);
            AfxBuildMenu(sub, item);
        } else {
            c->addAction(makeAction(c, item));
        }
    }
}

} // namespace

void AfxBuildMenu(QMenuBar* bar, const MenuItemTemplate& menu)
{
    fill(bar, menu);
}
void AfxBuildMenu(QMenu* popup, const MenuItemTemplate& menu)
{
    fill(popup, menu);
}

// Answers 0 for a null action and for one without data, such as a separator or the entry that
// opens a submenu.
UINT AfxActionId(const QAction* action)
{
    return action ? action->data().toUInt() : 0;
}

QString AfxLoadString(UINT id)
{
    return CResources::LoadString(id);
}
