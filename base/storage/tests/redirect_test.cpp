// Name redirection against a real folder tree and redirect file.

#include "base/storage/redirect.h"

#include "base/foundation/tests/languagefile.h"
#include "platform/core/ansi.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Supplies the paths a test wants and collects warnings instead of showing them, so a test can
// check both their number and their text.
class TestHost : public CRedirectHost {
public:
    QString program;
    QString project;
    // Mutable because Warn is const in the interface but has to record here.
    mutable QList<QPair<UINT, QString>> warnings;
    QString ProgramPath() const override { return program; }
    QString ProjectFileName() const override { return project; }
    void Warn(UINT id, const QString& text) const override { warnings.append({id, text}); }
};

// Sets up a folder tree with a program in bin and a database file in data. Host, data path and
// rules are static in CRedirect and shared by all its objects, so every test sets them anew.
class Redirection : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = dir.path();
        host.program = root + QStringLiteral("/bin/zemvik74");
        // The redirect file is written beside the program, so this folder has to exist before
        // rules are saved.
        QDir(root).mkpath(QStringLiteral("bin"));
        CRedirect::SetHost(&host);
        CRedirect::Reset();
        // Takes the path of the database file; DbPath then gives its folder, root/data. The file
        // itself is not created.
        CRedirect::SetDataPath(root + QStringLiteral("/data/book.udl"));
    }
    void TearDown() override
    {
        // The host is a member of the fixture and dies with it, so CRedirect must let go of the
        // pointer first.
        CRedirect::SetHost(nullptr);
        CRedirect::Reset();
    }
    void rules(const QString& text)
    {
        CRedirect().SaveRedirectText(text);
        // Drops the rules parsed so far, so the next use reads the text just saved. The data path
        // survives this, as later lookups through $(DbPath) rely on it.
        CRedirect::Reset();
    }
    // Creates an empty file with its parent folders and returns its full path, ready to compare
    // with a resolved name.
    QString file(const QString& relative)
    {
        const QString p = root + u'/' + relative;
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return p;
    }
    QString resolve(const QString& name, bool* ok = nullptr)
    {
        QString out;
        // A new object for each call works because the rules are not kept in the object. Reporting
        // is on, so a failure leaves a warning in the host.
        const bool r = CRedirect().GetFullName(name, out, true);
        if (ok)
            *ok = r;
        return out;
    }

    LanguageFileTexts russian{"rus"}; // the warnings' texts
    QTemporaryDir dir;
    QString root;
    TestHost host;
};

} // namespace

TEST_F(Redirection, WithoutRulesOnlyAbsoluteNamesResolve)
{
    bool ok = true;
    // A name that is not found comes back unchanged together with false.
    EXPECT_EQ(resolve(QStringLiteral("Report.zvb"), &ok), QStringLiteral("Report.zvb"));
    EXPECT_FALSE(ok);
    ASSERT_EQ(host.warnings.size(), 1);
    EXPECT_EQ(host.warnings[0].first, 45793u);
    // No rules means no folders were searched, so the list after the heading is empty.
    EXPECT_EQ(host.warnings[0].second, QStringLiteral("Файл Report.zvb не найден в следующих папках:\n\n"));

    const QString existing = file(QStringLiteral("abs/Calc.zvb"));
    EXPECT_EQ(resolve(existing, &ok), existing);
    EXPECT_TRUE(ok);
    resolve(root + QStringLiteral("/abs/None.zvb"), &ok);
    EXPECT_FALSE(ok);
    // An absolute name has no list of folders to show and gets the shorter warning.
    EXPECT_EQ(host.warnings.last().first, 45792u);
    CRedirect r;
    EXPECT_TRUE(r.IsFileExists(existing));
    EXPECT_FALSE(r.IsFileExists(root + QStringLiteral("/abs"))); // a folder is no file
}

// Files of the book's project kept beside the book are found there wherever the book has gone:
// by a name relative to it, and by an absolute name of the folder the book was moved from. A
// file that is where an absolute name says stays the one found.
TEST_F(Redirection, FilesBesideTheBookAreFoundThere)
{
    const QString beside = file(QStringLiteral("data/pko.zdg"));
    const QString deeper = file(QStringLiteral("data/forms/rko.zdg"));
    const QString elsewhere = file(QStringLiteral("other/pko.zdg"));
    // The third name points into a folder that does not exist, and its file name alone is looked
    // up beside the book. The fourth exists where it says, so it wins although data also has a
    // pko.zdg.
    const struct {
        QString name, found;
    } cases[] = {
        {QStringLiteral("pko.zdg"), beside},
        {QStringLiteral("forms\\rko.zdg"), deeper},
        {QStringLiteral("/gone/old-folder/pko.zdg"), beside},
        {elsewhere, elsewhere},
    };
    for (const auto& c : cases) {
        bool ok = false;
        EXPECT_EQ(resolve(c.name, &ok), c.found) << qPrintable(c.name);
        EXPECT_TRUE(ok) << qPrintable(c.name);
    }
    EXPECT_TRUE(host.warnings.isEmpty());
    for (const QString& none : {QStringLiteral("/gone/old-folder/none.zdg"), QStringLiteral(""),
                                QStringLiteral("forms"), QStringLiteral("/gone/forms")}) {
        bool ok = true;
        resolve(none, &ok);
        EXPECT_FALSE(ok) << qPrintable(none); // nothing there, or a folder
    }
}

TEST_F(Redirection, EntriesResolveInOrderWithMacrosAndPatterns)
{
    // Covers both line endings, trailing blanks, a macro used before its definition, a pattern
    // without a dot and a stray control character. A ";" starts a comment only at the head of a
    // line here; further on it belongs to the folder.
    rules(QStringLiteral("; modules\r\n"
                         "#Base = $(DbPath)\\\n"
                         "*.zvb = #Base\\Modules   \n"
                         "*.zvb = $(DbPath)\\Shared ; still the folder\n"
                         "Calc.* = $(AppPath)\\calc\n"
                         ".zdg = #Late\\Dialogs\n"
                         "#Late = /nowhere\n"
                         "NoDot = /x\n"
                         "Report Files.zsh = $(DbPath)\\sheets\n"
                         "\x01"));
    CRedirect r;
    ASSERT_EQ(r.Macros().size(), 2u);
    // The backslash at the end of the macro's value is dropped, which lets "#Base\Modules" expand
    // with a single separator.
    EXPECT_EQ(r.Macros()[0].m_value, root + QStringLiteral("/data"));
    // Of the ten lines five become matches: the comment, the two macros, the pattern without a dot
    // and the control character do not.
    ASSERT_EQ(r.Matches().size(), 5u);
    EXPECT_EQ(r.Matches()[0].m_folder, root + QStringLiteral("/data\\Modules")); // no doubled separator
    EXPECT_EQ(r.Matches()[1].m_folder, root + QStringLiteral("/data\\Shared ; still the folder"));
    EXPECT_EQ(r.Matches()[3].m_name, QString());
    EXPECT_EQ(r.Matches()[3].m_folder, QStringLiteral("#Late\\Dialogs")); // macro defined below stays literal
    EXPECT_EQ(r.Matches()[4].m_name, QStringLiteral("Files")); // only the last word of the name

    // Only the second *.zvb folder holds the file at this point, so the search has to go past the
    // first entry.
    const QString second = file(QStringLiteral("data/Shared ; still the folder/Calc.zvb"));
    bool ok = false;
    EXPECT_EQ(resolve(QStringLiteral("Calc.ZVB"), &ok), second); // extension case ignored
    EXPECT_TRUE(ok);
    // The file appears after the first lookup and no Reset follows: folders are examined at each
    // call, not remembered with the rules.
    const QString first = file(QStringLiteral("data/Modules/Calc.zvb"));
    EXPECT_EQ(resolve(QStringLiteral("Calc.zvb")), first); // both hold it: the first wins
    const QString sub = file(QStringLiteral("data/Modules/Sub/Deep.zvb"));
    EXPECT_EQ(resolve(QStringLiteral("Sub\\Deep.zvb")), sub); // a sub-folder below an entry
    // "Calc.*" matches in spite of the small "c", and the file on disk is then found without
    // regard to case.
    const QString app = file(QStringLiteral("bin/calc/Calc.txt"));
    EXPECT_EQ(resolve(QStringLiteral("calc.txt")), app); // a file name in another case is found

    resolve(QStringLiteral("Missing.zvb"), &ok);
    EXPECT_FALSE(ok);
    // The rules hold "\" in these folders, but the warning shows "/". Folders are separated by a
    // line break, with none after the last.
    EXPECT_EQ(host.warnings.last().second, QStringLiteral("Файл Missing.zvb не найден в следующих папках:\n\n") + root
                                               + QStringLiteral("/data/Modules\n") + root
                                               + QStringLiteral("/data/Shared ; still the folder"));

    QString folder;
    // The folder comes from the matching entry alone; no file x.zvb exists.
    EXPECT_TRUE(r.GetFirstPath(QStringLiteral("x.zvb"), folder));
    EXPECT_EQ(folder, root + QStringLiteral("/data/Modules"));
    EXPECT_FALSE(r.GetFirstPath(QStringLiteral("x.unknown"), folder));
    QStringList files;
    EXPECT_TRUE(r.GetAllFiles(QStringLiteral("*.zvb"), files));
    // Three .zvb files exist by now, one of them in the folder Sub below Modules, and two are
    // expected.
    EXPECT_EQ(files.size(), 2);
    QStringList folders;
    EXPECT_TRUE(r.GetAllPathes(QStringLiteral("a.zvb"), folders));
    // Canonical and in lower case, as the rules compare names; each entry once per match.
    EXPECT_EQ(folders, (QStringList{(root + QStringLiteral("/data/Modules")).toLower(),
                                    (root + QStringLiteral("/data/Shared ; still the folder")).toLower()}));
}

TEST_F(Redirection, CompoundNamesAndProjects)
{
    rules(QStringLiteral("*.zcp = $(DbPath)\n"));
    const QString project = file(QStringLiteral("data/Book.zcp"));
    CRedirect r;
    // The part before the first "#" goes through the rules; the second "#" and what follows are
    // cut off. The item is not looked for inside the file, which is empty here.
    EXPECT_EQ(resolve(QStringLiteral("Book.zcp#Module1.zvb#ignored")), project + QStringLiteral("#Module1.zvb"));
    EXPECT_FALSE(r.IsFileExists(QStringLiteral("Book.zcp#Module1.zvb")));

    host.project = QStringLiteral("Book.zcp");
    // No rule covers *.zvb and no such file lies beside the book, so the name is taken as an item
    // of the host's project, whose own name is resolved by the *.zcp rule.
    EXPECT_EQ(resolve(QStringLiteral("Module1.zvb")), project + QStringLiteral("#Module1.zvb"));
    bool ok = false;
    EXPECT_EQ(resolve(QStringLiteral("/no/such/file.zvb"), &ok), QStringLiteral("/no/such/file.zvb"));
    EXPECT_TRUE(ok); // absolute names pass unchecked when a project is named
}

TEST(RedirectPattern, Wildcards)
{
    // The whole text has to match, without regard to case; an empty pattern accepts anything. "?"
    // takes exactly one character and "*" any number, including none. For "abcbc" and "*bc" the
    // first "bc" leaves "bc" over, so the star must grow to "abc" before the end fits.
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    } cases[] = {
        {"anything", "", true},
        {"Calc", "*", true},
        {"", "*", true},
        {"Calc", "c?LC", true},
        {"Calc", "Ca", false},
        {"Calc", "*lc", true},
        {"Calc", "*l*c", true},
        {"Calc", "*x*", false},
        {"a*b", "a?b", true},
        {"ab", "a?b", false},
        {"Calc", "c**", true},
        {"abcbc", "*bc", true},
        {"abcbd", "a*c*d", true},
        {"abcbd", "a*c*e", false},
        {"ab", "a?*", true},
        {"a", "a?*", false},
        // Many stars against a long text that never matches: this used to try
        // every split for every star and did not finish.
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
         "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRedirect::MatchPattern(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)), c.match)
            << c.text << " / " << c.pattern;
}

TEST_F(Redirection, RedirectTextIsStoredInTheCodePage)
{
    CRedirect r;
    r.SaveRedirectText(QStringLiteral("#Папка = /tmp"));
    // The host names no redirect file, so the default is used: the program's path with the
    // extension .zrd.
    QFile f(root + QStringLiteral("/bin/zemvik74.zrd"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QStringToAnsi(QStringLiteral("#Папка = /tmp")));
    EXPECT_EQ(r.GetRedirectText(), QStringLiteral("#Папка = /tmp"));
    // Forces the rules to be read from the file again, so the Cyrillic macro name below has gone
    // through the code page both ways.
    CRedirect::Reset();
    ASSERT_EQ(r.Macros().size(), 1u);
    EXPECT_EQ(r.Macros()[0].m_name, QStringLiteral("#Папка"));
    EXPECT_EQ(r.DbPath(), root + QStringLiteral("/data"));
    EXPECT_EQ(r.AppPath(), root + QStringLiteral("/bin"));
}
