/*
 * Answers requests for help pages from two sources: files embedded as resources, and
 * script-language pages composed in memory from a topic table. The table is built once, on first
 * use, by joining two resource lists with the script engine's function list, and is only read
 * afterwards. Help addresses and help commands are mapped to a page name and then to a URL; the
 * scheme handler later gives that URL's path to HelpPageContent, which finds the bytes.
 * HelpPageUrl and HelpPageContent both pass names through normalPage, so lookups work on
 * lower-case names with forward slashes and no anchor.
 */
#include "base/web/helppages.h"

#include "base/web/browser.h"
#include "platform/script/library.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <map>

namespace {

constexpr char kScriptFolder[] = "script/";

// One type serves statements and library functions. A statement leaves the argument counts at 0
// and the group at Other, and a function leaves words empty, so code that selects by group must
// test the statement flag as well.
struct Topic {
    QString name; // as the language writes it
    QString syntax;
    QString text;
    bool statement = false;
    int minArgs = 0, maxArgs = 0;
    vbs::LibraryGroup group = vbs::LibraryGroup::Other;
    QStringList words; // the other words of a statement
};

// Reads a tab-separated list of the help's resources; lines starting with '#' are comments.
QList<QStringList> readTable(const QString& name)
{
    QList<QStringList> rows;
    QFile file(QStringLiteral(":/zemvik/help/") + name);
    // A list that cannot be opened gives no rows. Library functions still get pages then, but
    // statements have no other source.
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    // trimmed() removes a carriage return and also tabs at either end, so an empty last column
    // vanishes: "a<tab>b<tab>" gives two fields, not three. Callers therefore check the row's size
    // before indexing it.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (!text.isEmpty() && !text.startsWith(QLatin1Char('#')))
            rows << text.split(QLatin1Char('\t'));
    }
    return rows;
}

// Every word of the language with a page, by its lower-case form; a statement's other words
// ("then", "next") point to the statement.
struct Topics {
    std::map<QString, Topic> pages; // by the page's lower-case name, sorted
    QHash<QString, QString> words; // word -> page name
    Topics()
    {
        // Statements go in before functions: the second loop skips a function whose name already
        // has a page, so a name found in both lists keeps the statement's page.
        for (const QStringList& row : readTable(QStringLiteral("keywords.txt"))) {
            if (row.size() < 3)
                continue;
            Topic t{row[0], row[1], row[2], true, 0, 0, vbs::LibraryGroup::Other, {}};
            if (row.size() > 3)
                t.words = row[3].split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QString key = t.name.toLower();
            // insert replaces an earlier value while emplace keeps the first one. A word listed by
            // two statements leads to the later statement, but a statement name given twice keeps
            // its first page.
            for (const QString& w : t.words)
                words.insert(w.toLower(), key);
            words.insert(key, key);
            pages.emplace(key, std::move(t));
        }
        QHash<QString, QStringList> described;
        for (const QStringList& row : readTable(QStringLiteral("functions.txt")))
            if (row.size() >= 3)
                described.insert(row[0].toLower(), row);
        for (const vbs::LibraryFunction& f : vbs::libraryFunctions()) {
            const QString key = f.name.toLower();
            if (pages.count(key))
                continue; // Execute and the like: the statement's page
            // A function without a row gets an empty list here; value() then falls back to the
            // function's name as its syntax and to an empty text, which topicPage leaves out.
            const QStringList row = described.value(key);
            Topic t{f.name, row.value(1, f.name), row.value(2), false, f.minArgs, f.maxArgs, f.group, {}};
            // This replaces any entry that made the same word a secondary word of a statement, so
            // a function's own name leads to the function's page.
            words.insert(key, key);
            pages.emplace(key, std::move(t));
        }
    }
};

const Topics& topics()
{
    // Built on the first call and kept until the program ends, so functions added to the engine's
    // table after that call get no page.
    static const Topics all;
    return all;
}

QString esc(const QString& text)
{
    return text.toHtmlEscaped();
}

QString pageHead(const QString& title, bool inFolder)
{
    // Links are relative: a page under "script/" must go up one level to reach the style sheet and
    // the contents.
    const QString up = inFolder ? QStringLiteral("../") : QString();
    // Both values go into a single arg() call, so a "%2" inside the title is not taken for a
    // placeholder.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\"><title>%1</title>"
                          "<link rel=\"stylesheet\" href=\"%2help.css\"></head>\n<body>\n"
                          "<p class=\"nav\"><a href=\"%2index.htm\">Содержание</a> | <a href=\"%2script/index.htm\">"
                          "Язык сценариев</a></p>\n<h1>%1</h1>\n")
        .arg(esc(title), up);
}

QString groupName(vbs::LibraryGroup group)
{
    switch (group) {
    case vbs::LibraryGroup::Text: return QStringLiteral("Строки");
    case vbs::LibraryGroup::Conversion: return QStringLiteral("Преобразования и математика");
    case vbs::LibraryGroup::Date: return QStringLiteral("Дата и время");
    case vbs::LibraryGroup::Other: break;
    }
    return QStringLiteral("Прочие");
}

QString argumentsText(const Topic& t)
{
    // Zero is tested before equality, otherwise a function with limits 0 and 0 would be described
    // by a count of 0. Limits 1 and 3 give the range form, 2 and 2 the single number.
    if (t.maxArgs == 0)
        return QStringLiteral("без аргументов");
    if (t.minArgs == t.maxArgs)
        return QStringLiteral("аргументов: %1").arg(t.minArgs);
    return QStringLiteral("аргументов: от %1 до %2").arg(t.minArgs).arg(t.maxArgs);
}

QString topicPage(const Topic& t)
{
    QString html = pageHead(t.name, true);
    html += QStringLiteral("<p><code>%1</code></p>\n").arg(esc(t.syntax));
    if (t.statement) {
        html += QStringLiteral("<p>Оператор языка.</p>\n");
    } else {
        html += QStringLiteral("<p>Функция, группа «%1», %2.</p>\n").arg(groupName(t.group), argumentsText(t));
    }
    if (!t.text.isEmpty())
        html += QStringLiteral("<p>%1</p>\n").arg(esc(t.text));
    if (!t.words.isEmpty())
        html += QStringLiteral("<p>Ключевые слова: %1.</p>\n").arg(esc(t.words.join(QStringLiteral(", "))));
    return html + QStringLiteral("</body></html>\n");
}

QString scriptIndex()
{
    QString html = pageHead(QStringLiteral("Язык сценариев VBScript"), true);
    html += QStringLiteral("<p>Сценарии шаблонов, форм, диалогов, таблиц и модулей пишутся на VBScript. "
                           "В редакторе сценариев F1 открывает страницу слова под курсором.</p>\n");
    // Each call walks the whole map, which is sorted by lower-case name, so every section comes
    // out alphabetical. The links need no folder because the index is itself served from
    // "script/".
    auto list = [&](const QString& title, auto pick) {
        html += QStringLiteral("<h2>%1</h2>\n<ul class=\"columns\">\n").arg(title);
        for (const auto& [key, t] : topics().pages)
            if (pick(t))
                html += QStringLiteral("<li><a href=\"%1.htm\">%2</a></li>\n").arg(key, esc(t.name));
        html += QStringLiteral("</ul>\n");
    };
    list(QStringLiteral("Операторы"), [](const Topic& t) { return t.statement; });
    // The statement flag is tested along with the group because statements carry the group Other
    // and would otherwise be listed again among the remaining functions.
    for (auto group :
         {vbs::LibraryGroup::Text, vbs::LibraryGroup::Conversion, vbs::LibraryGroup::Date, vbs::LibraryGroup::Other})
        list(QStringLiteral("Функции: ") + groupName(group),
             [group](const Topic& t) { return !t.statement && t.group == group; });
    return html + QStringLiteral("</body></html>\n");
}

QString normalPage(QString page)
{
    // Backslashes are converted before leading slashes are stripped, so "\Script\Mid.htm#top"
    // becomes "script/mid.htm". A name that is only an anchor or slashes becomes empty, which
    // HelpPageContent refuses.
    page = page.trimmed().toLower().replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype anchor = page.indexOf(QLatin1Char('#'));
    if (anchor >= 0)
        page.truncate(anchor);
    while (page.startsWith(QLatin1Char('/')))
        page.remove(0, 1);
    return page;
}

} // namespace

void RegisterHelpScheme()
{
    DeclareWebScheme({kHelpScheme, false, [](const QUrl& url, WebContent& content) {
                          // The path arrives with its leading slash, which normalPage removes. The
                          // content argument is written only when a page was found.
                          std::optional<HelpContent> page = HelpPageContent(url.path());
                          if (!page)
                              return WebScheme::Answer::NotFound;
                          content = {std::move(page->bytes), std::move(page->mimeType)};
                          return WebScheme::Answer::Found;
                      }});
}

QUrl HelpPageUrl(const QString& page)
{
    QUrl url;
    url.setScheme(QLatin1String(kHelpScheme));
    url.setPath(QLatin1Char('/') + normalPage(page));
    return url;
}

bool IsHelpAddress(const QString& address)
{
    // ".chm" counts anywhere in the text, so a web address that contains it is also treated as a
    // help address.
    const QString lower = address.trimmed().toLower();
    return lower.startsWith(QLatin1String(kHelpScheme) + QLatin1Char(':')) || lower.contains(QLatin1String(".chm"))
           || lower.startsWith(QLatin1String("mk:@msitstore:"));
}

QString ScriptTopicPage(const QString& word)
{
    // An unknown word gives an empty key. A secondary word gives its statement's key: if "then" is
    // listed under "If", the result is "script/if.htm".
    const QString key = topics().words.value(word.trimmed().toLower());
    return key.isEmpty() ? QString() : QLatin1String(kScriptFolder) + key + QStringLiteral(".htm");
}

QUrl HelpLinkUrl(const QString& address)
{
    const QString lower = address.trimmed().toLower();
    // An address already in the help scheme keeps its page and anchor, in lower case, without a
    // check that the page exists.
    if (lower.startsWith(QLatin1String(kHelpScheme) + QLatin1Char(':')))
        return QUrl(lower);
    // The search starts at ".chm" to find the "::" that follows the file name. Without ".chm" the
    // start is -1, the last character, where two colons cannot fit, so no separator is found.
    const qsizetype separator = lower.indexOf(QLatin1String("::"), lower.indexOf(QLatin1String(".chm")));
    if (separator >= 0) {
        const QString page = normalPage(lower.mid(separator + 2));
        if (!page.isEmpty() && HelpPageContent(page))
            return HelpPageUrl(page);
    }
    // What precedes the separator is cut down to its last part: "mk:@msitstore:x\news74.chm" gives
    // "news74.chm". This is also reached when the named page is not ours, so a missing page of a
    // news file leads to the news page.
    const QString file =
        lower.left(separator >= 0 ? separator : lower.size()).section(QRegularExpression(QStringLiteral("[/\\\\:]")), -1);
    if (file.startsWith(QLatin1String("news")))
        return HelpPageUrl(QStringLiteral("news.htm"));
    return HelpPageUrl(QStringLiteral("index.htm"));
}

QUrl HelpRequestUrl(const QString& file, UINT command, std::uintptr_t data)
{
    const QString lower = file.toLower();
    if (lower.endsWith(QLatin1String(".hlp"))) {
        // The scripting help: a keyword's page, or the language's contents.
        if (command == HELP_KEY && data) {
            // With HELP_KEY, data must be the address of a QString that lives through this call,
            // not of a plain character array. An unknown keyword falls through to the language's
            // contents.
            const QString page = ScriptTopicPage(*reinterpret_cast<const QString*>(data));
            if (!page.isEmpty())
                return HelpPageUrl(page);
        }
        return HelpPageUrl(QLatin1String(kScriptFolder) + QStringLiteral("index.htm"));
    }
    return HelpLinkUrl(file);
}

std::optional<HelpContent> HelpPageContent(const QString& name)
{
    const QString page = normalPage(name);
    if (page.isEmpty() || page.contains(QLatin1String("..")))
        return std::nullopt;
    if (page.startsWith(QLatin1String(kScriptFolder))) {
        if (!page.endsWith(QLatin1String(".htm")))
            return std::nullopt;
        // sizeof counts the terminating NUL, so 8 - 1 = 7 characters of folder are skipped and the
        // 4 of ".htm" are cut: "script/mid.htm" gives "mid".
        const QString key = page.mid(int(sizeof(kScriptFolder)) - 1).chopped(4);
        // "index" is checked before the topics because it is composed on request and has no entry
        // in the map.
        if (key == QLatin1String("index"))
            return HelpContent{scriptIndex().toUtf8(), "text/html"};
        const auto it = topics().pages.find(key);
        if (it == topics().pages.end())
            return std::nullopt;
        return HelpContent{topicPage(it->second).toUtf8(), "text/html"};
    }
    if (page.contains(QLatin1Char('/')) || page.endsWith(QLatin1String(".txt")))
        return std::nullopt; // the topic tables are the pages' sources, not pages
    QFile file(QStringLiteral(":/zemvik/help/") + page);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Everything but a style sheet is reported as HTML, so a resource of another kind needs its
    // own type here.
    return HelpContent{file.readAll(),
                       page.endsWith(QLatin1String(".css")) ? QByteArray("text/css") : QByteArray("text/html")};
}
