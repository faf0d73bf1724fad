// The help pages: requests for the other platform's help files land on our pages, every library
// function of the script engine has its page, and every link of the pages leads to a page.

#include "base/web/helppages.h"

#include "platform/script/library.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Gives the name HelpPageContent takes: the path without its leading slash, so
// zemhelp:/script/mid.htm becomes script/mid.htm. A wrong scheme is reported, but the name is
// still returned and the caller goes on.
QString pageOf(const QUrl& url)
{
    EXPECT_EQ(url.scheme(), QLatin1String(kHelpScheme)) << url.toString().toStdString();
    return url.path().mid(1);
}

// A page that does not exist reads as an empty string, so callers test for emptiness instead of
// handling an optional.
QString text(const QString& page)
{
    const auto content = HelpPageContent(page);
    return content ? QString::fromUtf8(content->bytes) : QString();
}

} // namespace

TEST(HelpPagesTest, RequestsForHelpFilesOpenOurPages)
{
    // The words are named variables because each Case keeps only an address; they must live until
    // the loop over the cases ends.
    const QString mid = QStringLiteral("  mid ");
    const QString then = QStringLiteral("Then");
    const QString unknown = QStringLiteral("NoSuchWord");
    const QString empty;
    struct Case {
        QString file;
        UINT command;
        const QString* word;
        const char* page;
    };
    // The part after "::" picks the page: its case is ignored and "#codes" is no part of the page
    // name. An unknown page, or a path that climbs out with "..", falls back to the index. A
    // keyword is trimmed and may belong to another topic, as Then belongs to If.
    const Case cases[] = {
        {QStringLiteral("/opt/zemvik/guide74.chm"), HELP_FINDER, nullptr, "index.htm"},
        {QStringLiteral("/opt/zemvik/guide74.chm"), HELP_CONTEXT, nullptr, "index.htm"},
        {QStringLiteral("/opt/zemvik/news74.chm"), HELP_FINDER, nullptr, "news.htm"},
        {QStringLiteral("mk:@MSITStore:/opt/zemvik/guide74.chm::/Accounts.htm#codes"), 0, nullptr, "accounts.htm"},
        {QStringLiteral("guide74.chm::/no-such-page.htm"), 0, nullptr, "index.htm"},
        {QStringLiteral("mk:@MSITStore:C:\\Zemvik\\tips7.chm::/bp_start.htm"), 0, nullptr, "index.htm"},
        {QStringLiteral("guide74.chm::/../functions.txt"), 0, nullptr, "index.htm"},
        {QStringLiteral("/opt/zemvik/script74.hlp"), HELP_KEY, &mid, "script/mid.htm"},
        {QStringLiteral("/opt/zemvik/script74.hlp"), HELP_KEY, &then, "script/if.htm"},
        {QStringLiteral("/opt/zemvik/script74.hlp"), HELP_KEY, &unknown, "script/index.htm"},
        {QStringLiteral("/opt/zemvik/script74.hlp"), HELP_KEY, &empty, "script/index.htm"},
        {QStringLiteral("/opt/zemvik/script74.hlp"), HELP_FINDER, nullptr, "script/index.htm"},
    };
    for (const Case& c : cases) {
        // The third argument is an integer that carries the address of the word for HELP_KEY;
        // without a word it is 0.
        const QUrl url = HelpRequestUrl(c.file, c.command, reinterpret_cast<std::uintptr_t>(c.word));
        EXPECT_EQ(pageOf(url), QLatin1String(c.page)) << c.file.toStdString();
        // The fallback pages must exist too, not only be named.
        EXPECT_TRUE(HelpPageContent(pageOf(url))) << c.page;
    }
    EXPECT_TRUE(IsHelpAddress(QStringLiteral("MK:@MSITStore:x.chm::/a.htm")));
    EXPECT_TRUE(IsHelpAddress(QStringLiteral("zemhelp:/index.htm")));
    EXPECT_FALSE(IsHelpAddress(QStringLiteral("https://example.com/chm.htm")));
}

TEST(HelpPagesTest, EveryLibraryFunctionHasItsPage)
{
    const QString index = text(QStringLiteral("script/index.htm"));
    const auto functions = vbs::libraryFunctions();
    // A lower bound, since the loop below would pass on an empty list.
    ASSERT_GT(functions.size(), 90u);
    for (const vbs::LibraryFunction& f : functions) {
        const QString page = ScriptTopicPage(f.name);
        ASSERT_FALSE(page.isEmpty()) << f.name.toStdString();
        const QString html = text(page);
        EXPECT_TRUE(html.contains(QStringLiteral("<h1>") + f.name + QStringLiteral("</h1>"))) << f.name.toStdString();
        // mid(7) cuts off "script/": the index lies in the same folder, so script/mid.htm is
        // linked there as mid.htm.
        EXPECT_TRUE(index.contains(QStringLiteral("href=\"%1\"").arg(page.mid(7)))) << f.name.toStdString();
        EXPECT_FALSE(f.name.startsWith(QLatin1Char(']')));
    }
    // A page tells what the function does and how many arguments it takes.
    const QString mid = text(QStringLiteral("script/mid.htm"));
    EXPECT_TRUE(mid.contains(QStringLiteral("Mid(строка, начало[, длина])")));
    EXPECT_TRUE(mid.contains(QStringLiteral("от 2 до 3")));
    EXPECT_TRUE(text(QStringLiteral("script/for.htm")).contains(QStringLiteral("Оператор")));
}

TEST(HelpPagesTest, EveryLinkLeadsToAPage)
{
    // The walk starts at the contents page and takes each page once; pages link back to each
    // other, so without the seen set it would not end.
    QStringList queue{QStringLiteral("index.htm")};
    QSet<QString> seen;
    // The capture stops at a quote or "#", so accounts.htm#codes gives accounts.htm, and a link to
    // a place within the same page does not match at all.
    const QRegularExpression link(QStringLiteral("href=\"([^\"#]+)"));
    while (!queue.isEmpty()) {
        const QString page = queue.takeFirst();
        if (seen.contains(page))
            continue;
        seen.insert(page);
        const QString html = text(page);
        ASSERT_FALSE(html.isEmpty()) << "no page " << page.toStdString();
        // Links are relative to their page's folder; only the first part of the path is taken, so
        // pages lie at most one folder deep.
        const QString folder =
            page.contains(QLatin1Char('/')) ? page.section(QLatin1Char('/'), 0, 0) + QLatin1Char('/') : QString();
        for (auto it = link.globalMatch(html); it.hasNext();) {
            QString target = folder + it.next().captured(1);
            // From script/mid.htm a link ../index.htm becomes script/../index.htm and then
            // index.htm. Unreduced, the name would be refused as a page.
            target.replace(QRegularExpression(QStringLiteral("[^/]+/\\.\\./")), QString());
            queue << target;
        }
    }
    EXPECT_GT(seen.size(), 120); // the contents, the areas and the language's pages
}

TEST(HelpPagesTest, OnlyPagesAreServed)
{
    // Even script/../index.htm is refused, though it would lead to a real page: names are not
    // resolved before they are looked up.
    for (const char* name : {"../index.htm", "script/../index.htm", "functions.txt", "keywords.txt",
                             "script/nosuch.htm", "script/mid", "script/", "", "/etc/passwd"})
        EXPECT_FALSE(HelpPageContent(QString::fromUtf8(name))) << name;
    const auto css = HelpPageContent(QStringLiteral("/help.css"));
    ASSERT_TRUE(css);
    EXPECT_EQ(css->mimeType, QByteArray("text/css"));
}
