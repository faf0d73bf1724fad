/*
 * Tests the text search, first on strings and then on a folder of module files. Recorder puts
 * searched names and hits into one list, so a comparison checks their order as well as their
 * content. The folder test announces each file itself before it asks the manager to search it.
 */
#include "base/scripteditor/findinfiles.h"
#include "base/scripteditor/vbeditmanager.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class Recorder : public FIND_IN_FILES {
public:
    QStringList seen, missing;
    void OnSearchItem(const QString& name) override
    {
        // The test reads this counter, and this override is where it is raised.
        ++itemsSearched;
        seen << name;
    }
    void OnMatch(const FIND_IN_FILES_RESULT& r) override
    {
        // Lines and columns arrive counted from 0 and are shown from 1.
        seen << QStringLiteral("%1 (%2:%3) : %4")
                    .arg(QFileInfo(r.name).fileName())
                    .arg(r.line + 1)
                    .arg(r.column + 1)
                    .arg(r.lineText);
    }
    void OnItemNotFound(const QString& name) override { missing << name; }
};

// Runs one search over a string with a fresh Recorder, so no hits carry over from case to case.
QStringList Hits(const QString& text, const QString& pattern, bool wholeWord, bool matchCase = false)
{
    Recorder f;
    f.pattern = pattern;
    f.wholeWord = wholeWord;
    f.matchCase = matchCase;
    f.FindInString(text, FIND_IN_FILES_RESULT::FIF_TEXT, 3, QStringLiteral("m.vbs"));
    return f.seen;
}

} // namespace

TEST(FindInFilesTest, FindsHitsWithLinesAndColumns)
{
    const struct {
        const char* text;
        const char* pattern;
        bool wholeWord;
        QStringList want;
    } cases[] = {
        {"x=Foo\nx = Foo(1)\nFoo", "Foo", true, {"m.vbs (2:5) : x = Foo(1)", "m.vbs (3:1) : Foo"}},
        {"aaaa", "aa", false, {"m.vbs (1:1) : aaaa", "m.vbs (1:3) : aaaa"}},
        {"a\r\nb\r\n\tc foo\t ", "FOO", false, {"m.vbs (3:4) : c foo"}},
        {"\rfoo", "foo", false, {"m.vbs (2:1) : foo"}},
        {"a\n\r\n\rfoo", "foo", false, {"m.vbs (3:1) : foo"}},
        {"food foot", "foo", true, {}},
        {"Foo foo", "foo", false, {"m.vbs (1:1) : Foo foo", "m.vbs (1:5) : Foo foo"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hits(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern), c.wholeWord), c.want) << c.text;
    EXPECT_EQ(Hits(QStringLiteral("Foo foo"), QStringLiteral("foo"), false, true), QStringList{"m.vbs (1:5) : Foo foo"});

    Recorder inner;
    inner.pattern = QStringLiteral("foo");
    inner.wholeWord = true;
    inner.FindInString(QStringLiteral("food"), FIND_IN_FILES_RESULT::FIF_TEXT, 3, QString());
    inner.FindInString(QStringLiteral("bar"), FIND_IN_FILES_RESULT::FIF_TEXT, 3, QString());
    // The text food counts as an item with hits although the whole-word test then rejects it, so
    // the count is 1 while the results stay empty.
    EXPECT_EQ(inner.itemsWithHits, 1);
    EXPECT_TRUE(inner.results.empty());
}

TEST(FindInFilesTest, SearchesAFolderOfModules)
{
    QTemporaryDir dir;
    const auto write = [&](const char* name, const char* text) {
        // Opened without the Text flag, so the line ends reach the file exactly as given.
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("first.vbs", "Sub Total()\r\n  total = total + 1\r\nEnd Sub\r\n");
    write("second.vbs", "' nothing here\r\n");
    write("third.vbs", "Dim totals\r\nx = Total");

    Recorder search;
    search.pattern = QStringLiteral("total");
    search.wholeWord = true;
    CVBEditManager manager;
    // Sorting by name fixes the order that the expected list relies on.
    for (const QString& name : QDir(dir.path()).entryList({QStringLiteral("*.vbs")}, QDir::Files, QDir::Name)) {
        search.OnSearchItem(name);
        manager.FindInFiles(dir.filePath(name), search);
    }
    // A file that does not exist is reported by its full path through OnItemNotFound.
    manager.FindInFiles(dir.filePath(QStringLiteral("gone.vbs")), search);

    EXPECT_EQ(search.seen, (QStringList{"first.vbs", "first.vbs (1:5) : Sub Total()",
                                        "first.vbs (2:3) : total = total + 1", "first.vbs (2:11) : total = total + 1",
                                        "second.vbs", "third.vbs", "third.vbs (2:5) : x = Total"}));
    EXPECT_EQ(search.itemsSearched, 3);
    // The first and third files have hits; in the third only Total counts, as totals is a longer
    // word.
    EXPECT_EQ(search.itemsWithHits, 2);
    EXPECT_EQ(search.missing, QStringList{dir.filePath(QStringLiteral("gone.vbs"))});
    // Recorder's OnMatch stores nothing in results, so the search has to fill that list apart from
    // the callback.
    EXPECT_EQ(search.results.front().itemKind, 3);
}
