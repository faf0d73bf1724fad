/*
 * Finds the real file behind a name by means of rules that map name patterns to folders. The rules
 * come from a text file, are parsed on first use into state shared by all CRedirect objects, and
 * stay until Reset. GetFullName tries the folders of the matching rules in order and then the
 * book's own folder, ignoring case; the other queries list folders or files by the same rules. A
 * replaceable host supplies the program path, the project name and the rule file's name, and
 * receives the warnings.
 */
#include "base/storage/redirect.h"

#include "base/foundation/texts.h"
#include "platform/core/ansi.h"
#include "platform/core/context.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const CRedirectHost& defaultHost()
{
    static const CRedirectHost host;
    return host;
}

// Module-wide, as every CRedirect object shares one set of rules.
struct State {
    // Not owned: the host must live until SetHost replaces it. Null selects the default host.
    const CRedirectHost* host = nullptr;
    QString programFolder;
    QString dataFolder;
    bool loaded = false;
    CRedirect::CMacroList macros;
    CRedirect::CMatchList matches;

    const CRedirectHost& h() const { return host ? *host : defaultHost(); }
};

State& state()
{
    return zemState<State>();
}

QString slashes(const QString& path)
{
    QString p = path;
    p.replace(u'\\', u'/');
    return p;
}

// Removes one separator at most, and keeps a lone "/" because without it the root would become an
// empty path.
QString withoutTrailingSeparator(const QString& path)
{
    if (path.endsWith(u'\\') || (path.endsWith(u'/') && path.size() > 1))
        return path.chopped(1);
    return path;
}

QString canonicalFolder(const QString& folder)
{
    const QString s = slashes(folder);
    if (s.isEmpty())
        return folder;
    return QDir::cleanPath(s);
}

// The path made absolute as it exists, matching each missing component without
// regard to case; empty when there is no such entry.
QString existingPath(const QString& path)
{
    if (path.isEmpty())
        return QString();
    // A relative path is resolved against the current directory. The exact spelling is tried
    // first, which avoids listing folders in the usual case.
    const QString full = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo::exists(full))
        return full;
    QString current = QStringLiteral("/");
    for (const QString& part : full.split(u'/', Qt::SkipEmptyParts)) {
        // Leaves the root out of the prefix, which would otherwise produce "//".
        const QString base = current == u'/' ? QString() : current;
        QString next = base + u'/' + part;
        if (!QFileInfo::exists(next)) {
            next.clear();
            const QStringList names =
                QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            // The first entry that differs only in case is taken, and its real spelling carries on
            // into the next step: with "/data/Books" on disk, "/Data/books" becomes "/data" and
            // then "/data/Books".
            for (const QString& n : names)
                if (n.compare(part, Qt::CaseInsensitive) == 0) {
                    next = base + u'/' + n;
                    break;
                }
            if (next.isEmpty())
                return QString();
        }
        current = next;
    }
    return current;
}

// A colon or a double backslash counts anywhere in the name, which covers drive letters and
// network paths. A single leading backslash does not make a name absolute.
bool isAbsoluteName(const QString& name)
{
    return name.startsWith(u'/') || name.contains(u':') || name.contains(QStringLiteral("\\\\"));
}

// Splits at the last dot: "a.tar.gz" gives "a.tar" and "gz", and a name without a dot gets an
// empty extension.
void splitName(const QString& name, QString& base, QString& ext)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    base = dot < 0 ? name : name.left(dot);
    ext = dot < 0 ? QString() : name.mid(dot + 1);
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}
bool isLineEnd(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// Applies the expansions a value gets when its line is read.
QString expand(QString value, bool isMacro)
{
    State& s = state();
    value.replace(QStringLiteral("$(AppPath)"), s.programFolder);
    value.replace(QStringLiteral("$(DbPath)"), s.dataFolder);
    // Macros are replaced in the order of their definition. A value is expanded when its line is
    // read, so it can use only macros defined above it.
    if (value.contains(u'#'))
        for (const CRedirect::CMacro& m : s.macros)
            value.replace(m.m_name, m.m_value);
    // joinPath adds its own separator, so a folder loses a trailing backslash. A macro's value can
    // lose two.
    if (value.endsWith(u'\\'))
        value.chop(1);
    if (isMacro && value.endsWith(u'\\'))
        value.chop(1);
    return value;
}

// Parses the redirect text into the macro and match lists.
void parseRules(const QString& text)
{
    // With the data folder "/b", the line "#d=$(DbPath)\texts" stores "/b\texts", and a later
    // "*.txt=#d\old" becomes the patterns "*" and "txt" with the folder "/b\texts\old".
    // Backslashes stay until joinPath or canonicalFolder converts them.
    State& s = state();
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && isBlank(text[i]))
            ++i;
    };
    auto restOfLine = [&] {
        const qsizetype start = i;
        while (i < n && !isLineEnd(text[i]))
            ++i;
        QString v = text.mid(start, i - start);
        while (!v.isEmpty() && v.back().isSpace())
            v.chop(1);
        return v;
    };
    // Each branch moves i forward or leaves the loop, which is what makes the parsing end on any
    // text.
    while (i < n) {
        const QChar c = text[i];
        if (isBlank(c) || isLineEnd(c)) {
            ++i;
        } else if (c == u';' || c == u'\'') {
            while (i < n && !isLineEnd(text[i]))
                ++i;
        } else if (c == u'#') {
            if (i + 1 >= n)
                break;
            // The character after "#" is taken whatever it is; letters and digits extend the name
            // from there.
            QString name = QStringLiteral("#") + text[i + 1];
            i += 2;
            while (i < n && text[i].isLetterOrNumber())
                name += text[i++];
            skipBlanks();
            // Without "=" no macro is stored, and parsing resumes at this very character.
            if (i >= n || text[i] != u'=')
                continue;
            ++i;
            skipBlanks();
            s.macros.push_back({name, expand(restOfLine(), true)});
        } else if (c.isPrint() && !c.isSpace()) {
            const qsizetype start = i;
            while (i < n && text[i].isPrint() && !text[i].isSpace() && text[i] != u'=')
                ++i;
            const QString name = text.mid(start, i - start);
            skipBlanks();
            if (i >= n || text[i] != u'=')
                continue;
            ++i;
            // Blanks do not include line ends, so an empty value stays empty and does not swallow
            // the next line.
            skipBlanks();
            const QString folder = expand(restOfLine(), false);
            const qsizetype dot = name.lastIndexOf(u'.');
            // A pattern without a dot is dropped, since a rule needs both a name part and an
            // extension part.
            if (dot >= 0)
                s.matches.push_back({name.left(dot), name.mid(dot + 1), folder});
        } else {
            ++i;
        }
    }
}

// Both parts must match, and an empty one accepts anything: the rule "readme." also takes
// "readme.txt".
bool matches(const CRedirect::CMatch& m, const QString& name)
{
    QString base, ext;
    splitName(name, base, ext);
    return CRedirect::MatchPattern(base, m.m_name) && CRedirect::MatchPattern(ext, m.m_ext);
}

QString joinPath(const QString& folder, const QString& base, const QString& ext)
{
    QString p = slashes(folder) + u'/' + slashes(base);
    if (!ext.isEmpty())
        p += u'.' + ext;
    return QDir::cleanPath(p);
}

// A file of the book's project kept beside the book: a relative name below the book's folder, an
// absolute one by its file name there (the folder it names is where the book once was). Empty
// when there is no such file or no book.
QString besideTheBook(const QString& name, bool absolute)
{
    const QString folder = state().dataFolder;
    const QString relative = slashes(name);
    // An absolute "C:\old\texts\a.txt" is looked for as "a.txt" directly in the data folder, while
    // a relative name keeps its subfolders.
    const QString fileName = absolute ? relative.section(u'/', -1) : relative;
    if (folder.isEmpty() || fileName.isEmpty())
        return QString();
    const QString found = existingPath(QDir::cleanPath(slashes(folder) + u'/' + fileName));
    return QFileInfo(found).isFile() ? found : QString(); // a folder is no file of the project
}

} // namespace

QString CRedirectHost::ProgramPath() const
{
    return QCoreApplication::applicationFilePath();
}

void CRedirectHost::Warn(UINT id, const QString& text) const
{
    qWarning("%u: %s", id, qPrintable(text));
}

void CRedirect::SetHost(const CRedirectHost* host)
{
    state().host = host;
}

// Takes the path of a file and keeps its folder. Rules already parsed hold the earlier folder in
// place of $(DbPath), so they follow the change only after Reset.
void CRedirect::SetDataPath(const QString& path)
{
    const QString p = slashes(path);
    const qsizetype cut = p.lastIndexOf(u'/');
    state().dataFolder = withoutTrailingSeparator(cut < 0 ? QString() : path.left(cut));
}

// The lists must be emptied along with the flag, because parseRules appends to them.
void CRedirect::Reset()
{
    State& s = state();
    s.loaded = false;
    s.macros.clear();
    s.matches.clear();
}

QString CRedirect::GetRedFileName() const
{
    const QString named = state().h().RedirectFileName();
    if (!named.isEmpty())
        return named;
    const QString program = state().h().ProgramPath();
    const QFileInfo info(program);
    // "/opt/app/prog.x.y" leads to "/opt/app/prog.x.zrd", as only the last suffix is replaced.
    return info.path() + u'/' + info.completeBaseName() + QStringLiteral(".zrd");
}

QString CRedirect::GetRedirectText()
{
    QFile f(GetRedFileName());
    // A missing file is normal and simply means no rules, so it raises no warning.
    if (!f.exists())
        return QString();
    if (!f.open(QIODevice::ReadOnly)) {
        state().h().Warn(0, f.errorString());
        return QString();
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFile::NoError) {
        state().h().Warn(0, f.errorString());
        return QString();
    }
    return AnsiToQString(bytes);
}

// The rules in memory do not change here; Reset makes the new text take effect at the next query.
// Flushing brings out write errors that buffering would hide until the file closes.
void CRedirect::SaveRedirectText(const QString& text)
{
    QFile f(GetRedFileName());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(QStringToAnsi(text)) < 0 || !f.flush())
        state().h().Warn(0, f.errorString());
}

void CRedirect::load()
{
    State& s = state();
    if (s.loaded)
        return;
    // Set before the reading, so a file that fails is tried and reported once and not at each
    // query.
    s.loaded = true;
    // Must precede parseRules, which puts this folder in place of $(AppPath).
    s.programFolder = withoutTrailingSeparator(QFileInfo(s.h().ProgramPath()).path());
    const QString text = GetRedirectText();
    if (!text.isEmpty())
        parseRules(text);
}

const CRedirect::CMacroList& CRedirect::Macros()
{
    load();
    return state().macros;
}

const CRedirect::CMatchList& CRedirect::Matches()
{
    load();
    return state().matches;
}

QString CRedirect::AppPath()
{
    load();
    return state().programFolder;
}

QString CRedirect::DbPath()
{
    load();
    return state().dataFolder;
}

namespace {

// "*" takes the shortest run that lets the rest match. Only the last "*" seen
// ever needs to take one more character: an earlier one could only give up
// characters that the later one can absorb. So the walk is linear in the
// text for each "*", where trying every split again for every "*" would grow
// exponentially with their number.
bool matchFrom(const QString& text, const QString& pattern)
{
    qsizetype ti = 0, pi = 0, star = -1, resume = 0;
    while (ti < text.size()) {
        if (pi < pattern.size() && pattern[pi] == u'*') {
            // Remembers the star and where its run begins. For "aab" against "*ab" the star first
            // takes nothing, "b" then fails against the second "a", and the retry with one
            // character taken matches.
            star = pi++;
            resume = ti;
        } else if (pi < pattern.size() && (pattern[pi] == u'?' || pattern[pi].toUpper() == text[ti].toUpper())) {
            ++pi;
            ++ti;
        } else if (star >= 0) {
            pi = star + 1;
            ti = ++resume;
        } else {
            return false;
        }
    }
    while (pi < pattern.size() && pattern[pi] == u'*')
        ++pi;
    return pi == pattern.size();
}

} // namespace

bool CRedirect::MatchPattern(const QString& text, const QString& pattern)
{
    // matchFrom would let an empty pattern match only an empty text; here it stands for no
    // restriction.
    return pattern.isEmpty() || matchFrom(text, pattern);
}

bool CRedirect::GetFullName(const QString& name, QString& result, bool report)
{
    // A null name counts as success and leaves result untouched.
    if (name.isNull())
        return true;
    load();
    const State& s = state();
    QString filePart = name;
    QString sub;
    bool compound = false;
    if (const qsizetype hash = name.indexOf(u'#'); hash >= 0) {
        filePart = name.left(hash);
        const qsizetype second = name.indexOf(u'#', hash + 1);
        // The part ends at a second "#": "a.b#c#d" searches for "a.b" and keeps "c".
        sub = name.mid(hash + 1, second < 0 ? -1 : second - hash - 1);
        compound = true;
    } else if (const QString project = s.h().ProjectFileName(); !project.isEmpty()) {
        // While a project is open, an absolute name is returned without checking that it exists. A
        // relative one becomes a part of the project: "x" in "main.prj" searches for "main.prj"
        // and gets the suffix "#x".
        if (isAbsoluteName(name)) {
            result = name;
            return true;
        }
        sub = name;
        filePart = project;
        compound = true;
    }
    const QString suffix = compound ? u'#' + sub : QString();

    if (isAbsoluteName(filePart)) {
        QString found = existingPath(QDir::cleanPath(slashes(filePart)));
        if (found.isEmpty())
            found = besideTheBook(filePart, true); // the book and its files were moved together
        if (!found.isEmpty()) {
            result = found + suffix;
            return true;
        }
        result = filePart;
        if (report)
            s.h().Warn(IDS_FILE_NOT_FOUND, extFormatText(IDS_FILE_NOT_FOUND, {name}));
        return false;
    }

    QString base, ext;
    splitName(filePart, base, ext);
    QStringList searched;
    // The order of the rules decides: the first folder that really holds the entry wins, and a
    // matching rule without the file only adds to the list for the warning.
    for (const CMatch& m : s.matches) {
        if (!MatchPattern(base, m.m_name) || !MatchPattern(ext, m.m_ext))
            continue;
        searched << canonicalFolder(m.m_folder);
        const QString found = existingPath(joinPath(m.m_folder, base, ext));
        if (!found.isEmpty()) {
            result = found + suffix;
            return true;
        }
    }
    if (const QString found = besideTheBook(filePart, false); !found.isEmpty()) {
        result = found + suffix;
        return true;
    }
    result = name;
    if (report)
        s.h().Warn(IDS_FILE_NOT_FOUND_IN_FOLDERS,
                   extFormatText(IDS_FILE_NOT_FOUND_IN_FOLDERS, {name, searched.join(u'\n')}));
    return false;
}

bool CRedirect::IsFileExists(const QString& name)
{
    QString path;
    // A result with "#" names a part inside a file and not a file on disk, so it does not count.
    if (name.isNull() || !GetFullName(name, path, false) || path.contains(u'#'))
        return false;
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

// Answers from the rules alone, without checking that the folder or the file exists. Without a
// match, folder keeps its value.
bool CRedirect::GetFirstPath(const QString& name, QString& folder, bool)
{
    load();
    for (const CMatch& m : state().matches)
        if (matches(m, name)) {
            folder = canonicalFolder(m.m_folder);
            return true;
        }
    return false;
}

bool CRedirect::GetAllFiles(const QString& name, QStringList& files, bool)
{
    load();
    QString base, ext;
    splitName(name, base, ext);
    for (const CMatch& m : state().matches) {
        if (!matches(m, name))
            continue;
        const QString pattern = joinPath(m.m_folder, base, ext);
        const QFileInfo info(pattern);
        QDir dir(existingPath(info.path()));
        if (dir.path().isEmpty() || !dir.exists())
            continue;
        // The name may hold wildcards, since its last component serves as the filter for the
        // folder listing. Against the rules, however, a "*" in it is an ordinary character.
        dir.setNameFilters({info.fileName()});
        dir.setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        // Results are appended, and a file reached through two rules appears twice.
        for (const QFileInfo& f : dir.entryInfoList())
            files << f.absoluteFilePath();
    }
    return true;
}

// The folders serve for comparison, not for opening files, because their case is lost. Repeated
// folders are kept.
bool CRedirect::GetAllPathes(const QString& name, QStringList& folders, bool)
{
    load();
    for (const CMatch& m : state().matches)
        if (matches(m, name)) // in lower case: the list is compared as the rules compare names
            folders << canonicalFolder(m.m_folder).toLower();
    return true;
}
