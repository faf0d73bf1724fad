/*
 * Parses redirect text into macros and an ordered list of name patterns with folders, then
 * resolves document names against that list. The first query loads the redirect file into one
 * static rule set, which later queries reuse. Folders are expanded while parsing, so a macro must
 * stand above the lines that use it, and the data path must be set before loading.
 */
#include "base/ui/redirect.h"

#include "base/foundation/utilities.h"
#include "base/ui/appdata.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

struct Match {
    QString namePattern;
    QString extPattern;
    QString folder;
};

struct Rules {
    bool loaded = false;
    QString programFolder;
    QString dataFolder;
    std::vector<std::pair<QString, QString>> macros;
    std::vector<Match> matches;
};

Rules& rules()
{
    static Rules r;
    return r;
}

QString withoutTrailingSlash(QString s)
{
    if (s.endsWith(QLatin1Char('/')) || s.endsWith(QLatin1Char('\\')))
        s.chop(1);
    return s;
}

// Fills in the two path variables, then the macros in order of definition. With #db stored as
// /data, "#db/old" becomes "/data/old".
QString expand(QString value, bool isMacro)
{
    Rules& r = rules();
    value.replace(QLatin1String("$(AppPath)"), r.programFolder);
    value.replace(QLatin1String("$(DbPath)"), r.dataFolder);
    if (value.contains(QLatin1Char('#')))
        for (const auto& [name, macroValue] : r.macros)
            value.replace(name, macroValue);
    value = withoutTrailingSlash(value);
    // A macro value can lose two closing slashes, an entry's folder one: "/data//" is stored as
    // "/data" for a macro and "/data/" for an entry.
    if (isMacro)
        value = withoutTrailingSlash(value);
    return value;
}

void splitName(const QString& name, QString& base, QString& ext)
{
    // Splits at the last dot: "a.b.zdb" gives "a.b" and "zdb".
    int dot = name.lastIndexOf(QLatin1Char('.'));
    base = dot < 0 ? name : name.left(dot);
    ext = dot < 0 ? QString() : name.mid(dot + 1);
}

bool matchPattern(const QString& text, const QString& pattern)
{
    QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern, QRegularExpression::UnanchoredWildcardConversion),
                          QRegularExpression::CaseInsensitiveOption);
    // The whole text must fit, in either case: "B*" accepts "base" but not "xbase". Wildcards in
    // the text are plain characters, so "*" fits the pattern "*" but not "base".
    QRegularExpression anchored(QRegularExpression::anchoredPattern(re.pattern()), re.patternOptions());
    return anchored.match(text).hasMatch();
}

void load()
{
    Rules& r = rules();
    if (r.loaded)
        return;
    // Set before reading, so a file that cannot be opened leaves the rules empty until Reset
    // instead of being tried at each query.
    r.loaded = true;
    // Must precede the parsing, which puts this folder in place of $(AppPath).
    r.programFolder = QCoreApplication::applicationDirPath();
    QFile f(CRedirect::GetRedFileName());
    if (f.open(QIODevice::ReadOnly)) {
        QString text;
        extLoadAnsiTextFromFile(f, text);
        CRedirect::LoadFromText(text);
    }
}

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }
bool isLineEnd(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

} // namespace

void CRedirect::LoadFromText(const QString& text)
{
    Rules& r = rules();
    // Text given directly also counts as loaded, so the redirect file is not read afterwards.
    // Rules are appended; call Reset first to replace them.
    r.loaded = true;
    const int n = int(text.size());
    int i = 0;
    // Stops at the line end without passing it; the main loop skips it.
    auto restOfLine = [&]() {
        int start = i;
        while (i < n && !isLineEnd(text[i]))
            ++i;
        QString v = text.mid(start, i - start);
        while (!v.isEmpty() && v.back().isSpace())
            v.chop(1);
        return v;
    };
    while (i < n) {
        QChar c = text[i];
        if (isBlank(c) || isLineEnd(c) || !c.isPrint()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char(';') || c == QLatin1Char('\'')) {
            restOfLine();
            continue;
        }
        QString name;
        bool macro = c == QLatin1Char('#');
        if (macro) {
            if (i + 1 >= n)
                break;
            // Takes the character after '#' whatever it is; only letters and digits can follow.
            name = text.mid(i, 2);
            i += 2;
            while (i < n && text[i].isLetterOrNumber())
                name += text[i++];
        } else {
            while (i < n && text[i].isPrint() && !isBlank(text[i]) && !isLineEnd(text[i]) && text[i] != QLatin1Char('='))
                name += text[i++];
        }
        while (i < n && isBlank(text[i]))
            ++i;
        if (i >= n || text[i] != QLatin1Char('='))
            continue;   // defines nothing; reading goes on from here
        ++i;
        while (i < n && isBlank(text[i]))
            ++i;
        QString value = expand(restOfLine(), macro);
        if (macro) {
            r.macros.emplace_back(name, value);
        } else {
            // A name without a dot yields no entry.
            int dot = name.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0)
                r.matches.push_back({name.left(dot), name.mid(dot + 1), value});
        }
    }
}

bool CRedirect::GetAllFiles(const QString& name, QStringList& files, bool)
{
    load();
    QString base, ext;
    splitName(name, base, ext);
    for (const Match& m : rules().matches) {
        if (!matchPattern(base, m.namePattern) || !matchPattern(ext, m.extPattern))
            continue;
        QDir dir(QString(m.folder).replace(QLatin1Char('\\'), QLatin1Char('/')));
        const QString filter = ext.isEmpty() ? base : base + QLatin1Char('.') + ext;
        // Sorted by name within one entry; a file reached through two entries is listed twice.
        for (const QFileInfo& fi : dir.entryInfoList({filter}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            files << fi.absoluteFilePath();
    }
    return true;
}

bool CRedirect::GetFirstPath(const QString& name, QString& folder, bool)
{
    load();
    QString base, ext;
    splitName(name, base, ext);
    for (const Match& m : rules().matches) {
        if (matchPattern(base, m.namePattern) && matchPattern(ext, m.extPattern)) {
            // Only the spelling is tidied; the folder may not exist.
            folder = QDir::cleanPath(QString(m.folder).replace(QLatin1Char('\\'), QLatin1Char('/')));
            return true;
        }
    }
    return false;
}

void CRedirect::SetDataPath(const QString& path)
{
    QFileInfo fi(path);
    // Takes a file's path and keeps its folder: "/data/shop.zdb" gives "/data".
    rules().dataFolder = withoutTrailingSlash(fi.path());
}

void CRedirect::Reset()
{
    // The data folder stays, ready for the next load.
    Rules& r = rules();
    r.loaded = false;
    r.macros.clear();
    r.matches.clear();
}

QString CRedirect::GetRedFileName()
{
    const QString given = extGetAppData()->m_strRedirectPath;
    if (!given.isEmpty())
        return given;
    // Only the last extension is replaced: "prog.1.exe" leads to "prog.1.zrd".
    QFileInfo exe(QCoreApplication::applicationFilePath());
    return exe.path() + QLatin1Char('/') + exe.completeBaseName() + QStringLiteral(".zrd");
}

QString CRedirect::AppPath()
{
    load();
    // The folder is filled in by loading, so it has to come first.
    return rules().programFolder;
}

QString CRedirect::DbPath()
{
    load();
    return rules().dataFolder;
}
