// The resource libraries in each language.
#include "platform/core/context.h"
#include "platform/core/lcid.h"
#include "platform/ui/resources.h"
#include "testlibs.h"

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

TEST(Resources, EachLanguageLoadsItsOwnTextsOverTheSameNeutralLibrary)
{
    struct Case {
        const char* lang;
        const char* close;
        const char* cancelOfInput;
    };
    const Case cases[] = {{"rus", "Закрыть", "Отмена"}, {"ukr", "Закрити", "Скасувати"}, {"eng", "Close", "Cancel"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        ASSERT_TRUE(LoadTestLibraries(c.lang));
        EXPECT_EQ(CResources::LoadString(22231), QString::fromUtf8(c.close));
        auto dlg = CResources::LoadDialog(5511);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->cx, 186);
        EXPECT_EQ(dlg->controls.back().text, QString::fromUtf8(c.cancelOfInput));
        auto menu = CResources::LoadMenu(17000);
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->children.size(), 4u);
        EXPECT_FALSE(CResources::LoadAccelerators(17000).empty()); // neutral
        EXPECT_TRUE(CResources::LoadToolBar(7001).has_value());
        EXPECT_TRUE(CResources::LoadCursor(7301).has_value());
        EXPECT_FALSE(CResources::LoadCursor(7303).has_value());
    }
    EXPECT_FALSE(CResources::FindString(1).has_value());
    CResources::UnloadLibraries();
    EXPECT_TRUE(CResources::LoadString(22231).isEmpty());
}

TEST(Resources, EveryStringIdHasATextInEveryLanguage)
{
    // The Russian library is the reference: the other two must translate every id it has.
    ASSERT_TRUE(LoadTestLibraries("rus"));
    QFile f(qEnvironmentVariable("ZEMVIK_SOURCE_DIR") + QStringLiteral("/resources/rus/strings.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    std::vector<UINT> ids;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.isEmpty() && line[0] != '#')
            ids.push_back(line.split(' ').front().toUInt());
    ASSERT_GT(ids.size(), 20u);
    for (const char* lang : {"ukr", "eng"}) {
        ASSERT_TRUE(LoadTestLibraries(lang));
        for (UINT id : ids)
            EXPECT_TRUE(CResources::FindString(id).has_value()) << lang << " lacks " << id;
    }
}

TEST(Resources, EveryDialogShowsItsTextsInTheInterfaceLanguage)
{
    // As the program builds a dialog: the template with the language library's texts put in.
    const QDir templates(qEnvironmentVariable("ZEMVIK_SOURCE_DIR") + QStringLiteral("/resources/dialogs"));
    const QStringList files = templates.entryList({QStringLiteral("*.dlg")});
    ASSERT_GT(files.size(), 100);
    // What a language does not write: English no Cyrillic, Ukrainian none of the Russian letters.
    const struct {
        const char* lang;
        QRegularExpression foreign;
    } cases[] = {{"eng", QRegularExpression(QStringLiteral("[\\x{0400}-\\x{04ff}]"))},
                 {"ukr", QRegularExpression(QStringLiteral("[ёъыэЁЪЫЭ]"))}};
    // The languages' names, each in its own, and the font sample's letters of both alphabets.
    const QStringList same{QStringLiteral("533 Русский|Українська|English"), QStringLiteral("5503 AaBbБбЯя")};
    for (const auto& c : cases) {
        ASSERT_TRUE(LoadTestLibraries(c.lang));
        for (const QString& file : files) {
            const UINT id = file.section(u'.', 0, 0).toUInt();
            const auto dialog = CResources::LoadDialog(id);
            ASSERT_TRUE(dialog) << file.toStdString();
            QStringList texts{dialog->caption};
            for (const ControlTemplate& control : dialog->controls)
                texts << control.text;
            for (const QString& text : texts)
                EXPECT_TRUE(!text.contains(c.foreign) || same.contains(QString::number(id) + u' ' + text))
                    << c.lang << " " << id << ": " << text.toStdString();
        }
    }
}

TEST(Resources, ImageStripsKeepTheirIndexesAndLanguageChoiceFollowsTheFlags)
{
    ASSERT_TRUE(LoadTestLibraries("rus"));
    QPixmap tree = CResources::LoadBitmap(6509);
    EXPECT_EQ(tree.height(), 16);
    EXPECT_EQ(tree.width(), 98 * 16); // image 97 (the favourites of reports) is the last the program uses
    EXPECT_TRUE(CResources::LoadBitmap(4242).isNull());

    EXPECT_EQ(CResources::LanguageLibraryName(0x212180), QStringLiteral("lngrus74.rll"));
    EXPECT_EQ(CResources::LanguageLibraryName(0x800000), QStringLiteral("lngukr74.rll"));
    EXPECT_EQ(CResources::LanguageLibraryName(0x1800000), QStringLiteral("lngeng74.rll"));
    EXPECT_FALSE(CResources::LoadLibraries(QStringLiteral("/nonexistent/lngneu74.rll"), QString()));
}

// Qt's own texts and calendars follow the interface language, not the machine's locale; so do
// the script engine's error texts, while the user locale that conversions follow stays.
TEST(Resources, ToolkitTextsFollowTheInterfaceLanguage)
{
    struct Case {
        DWORD flags;
        QLocale::Language language;
        LCID lcid;
        const char* qm; // Qt's translation, when the system has it
    };
    const Case cases[] = {{0x212180, QLocale::Russian, LCID_RUSSIAN, "qtbase_ru.qm"},
                          {0x800000, QLocale::Ukrainian, LCID_UKRAINIAN, "qtbase_uk.qm"},
                          {0x1800000, QLocale::English, LCID_ENGLISH_US, nullptr}};
    const ScopedContext context; // the interface language set here goes with it
    SetUserDefaultUILanguage(LCID_ENGLISH_US); // Russian too must be set, not left from before
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        CResources::SetToolkitLanguage(c.flags);
        EXPECT_EQ(QLocale().language(), c.language);
        EXPECT_EQ(GetUserDefaultUILanguage(), c.lcid);
        EXPECT_EQ(GetUserDefaultLCID(), LCID_RUSSIAN);
        const QString undo = QCoreApplication::translate("QLineEdit", "&Undo");
        if (!c.qm) {
            EXPECT_EQ(undo, QStringLiteral("&Undo"));
        } else if (QFile::exists(folder + QLatin1Char('/') + QLatin1String(c.qm))) {
            EXPECT_NE(undo, QStringLiteral("&Undo"));
        }
    }
    QLocale::setDefault(QLocale::c());
}

TEST(Resources, DialogTemplateParserReportsMalformedLines)
{
    QString error;
    EXPECT_FALSE(CResources::ParseDialog(QStringLiteral("LTEXT -1 1 2 3 4"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(CResources::ParseDialog(QStringLiteral("DIALOG 1 10 10\nEDITTEXT 5 x 1 1 1"), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("line 2")));
    auto t = CResources::ParseDialog(QStringLiteral("DIALOG 7 10 20\n# comment\nLTEXT -1 1 2 3 4 \"\" \"a \\\"b\\\"\""));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->controls.at(0).text, QStringLiteral("a \"b\""));
}
