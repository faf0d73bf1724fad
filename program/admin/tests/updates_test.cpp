// Configuration update packages: applied once and recorded in the book, not offered again; a
// package that is truncated, names a path, is meant for another program or fails in its script
// changes nothing.
#include "program/shell/tests/shellfixture.h"

#include "base/storage/redirect.h"
#include "base/ui/appdata.h"
#include "data/session/statistics.h"
#include "database/connection.h"
#include "program/admin/updates.h"
#include "program/admin/zupfile.h"
#include "platform/ui/resources.h"
#include "program/demo/demobook.h"
#include "program/shell/programversion.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

namespace {

QByteArray ansi(const QString& text)
{
    QStringEncoder encode("windows-1251");
    return encode(text);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// On ShellTest: it starts the program on a book of its own, set to the configuration "Trade" first.
class Updates : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        m_root = FreshTestFolder(QStringLiteral("updates/")
                                 + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        const QString zdb = m_root + QStringLiteral("/book.zdb");
        const QString udl = m_root + QStringLiteral("/book.udl");
        ASSERT_TRUE(CreateDemoBook(zdb, udl));
        {
            // The book uses the configuration "Trade" in slot 0, at no version yet.
            zdb::ConnectionSettings settings;
            settings.file = zdb;
            auto conn = zdb::Connection::open(settings);
            conn->statement("INSERT INTO sys_params (name, text_value) VALUES ('CONFIG_NAME0', 'Trade')").run({});
        }
        ASSERT_TRUE(Start({udl}));
        m_messages.clear();
        // The redirections of this test's own, not the file beside the test program that every
        // test of it started at once would write and read.
        extGetAppData()->m_strRedirectPath = m_root + QStringLiteral("/zemvik.zrd");
        CRedirect().SaveRedirectText(QStringLiteral("*.zup = $(DbPath)\\Packages\n*.zvb = $(DbPath)\\Modules\n"
                                                    "*.zfm = $(DbPath)\\Forms\n"));
        CRedirect::Reset();
        writeFile(m_root + QStringLiteral("/Modules/Old.zvb"), "old text");
        QDir().mkpath(m_root + QStringLiteral("/Forms"));
    }

    void TearDown() override
    {
        extGetAppData()->m_strRedirectPath.clear();
        CRedirect::Reset();
        ShellTest::TearDown();
    }

    QString package(int version) const
    {
        return m_root + QStringLiteral("/Packages/trade_%1.zup").arg(version, 5, 10, QLatin1Char('0'));
    }

    // A good package: the manifest, a new form, a replaced module and a script.
    QList<QPair<QByteArray, QByteArray>> goodEntries(const QString& script = QString()) const
    {
        return {{"_update.xml", R"(<?xml version="1.0"?><update application="zemvik7" required_build="0"/>)"},
                {"Invoice.zfm", "form bytes"},
                {"Old.zvb", "new text"},
                {"_update.zvb",
                 ansi(script.isEmpty() ? QStringLiteral("Sub Main(u)\r\n u.WriteLog \"Привет из сценария\"\r\n"
                                                        " u.WriteLog CStr(u.ExecSqlScript(\"missing.zvb\"))\r\n"
                                                        " u.WriteLog CStr(u.ExecSqlScript(\"Old.zvb\"))\r\n"
                                                        "End Sub\r\n")
                                       : script)}};
    }

    long installedVersion() const
    {
        struct Q : DBC_UPDATES_QUERY {
            long version = 0;
            void OnRow(UPDATES_PRM_INFO* row) override
            {
                if (QString(row->Name) == QLatin1String("CONFIG_VERSION0"))
                    version = row->Number;
            }
        } q;
        EXPECT_TRUE(q.QueryAll());
        return q.version;
    }

    void expectUnchanged()
    {
        EXPECT_EQ(readAll(m_root + QStringLiteral("/Modules/Old.zvb")), "old text");
        EXPECT_FALSE(QFile::exists(m_root + QStringLiteral("/Forms/Invoice.zfm")));
        EXPECT_FALSE(QFile::exists(m_root + QStringLiteral("/Modules/Old.bak")));
        EXPECT_EQ(QDir(m_root + QStringLiteral("/Modules")).entryList(QDir::Files), QStringList{"Old.zvb"});
        EXPECT_EQ(installedVersion(), 0);
    }

    QString m_root;
};

TEST_F(Updates, PackageIsAppliedOnceRecordedAndLogged)
{
    writeFile(package(1), ZupBuild(goodEntries()));
    EXPECT_TRUE(RunConfigUpdates());
    ASSERT_EQ(m_messages.size(), 2); // the question, and the resolver's "not found"
    EXPECT_EQ(m_messages[0], QStringLiteral("Текущая настройка (Trade) требует обновления.\n"
                                            "(новая версия настройки: '7.4.00001')\nОбновить настройку?"));
    EXPECT_EQ(readAll(m_root + QStringLiteral("/Forms/Invoice.zfm")), "form bytes");
    EXPECT_EQ(readAll(m_root + QStringLiteral("/Modules/Old.zvb")), "new text");
    EXPECT_EQ(readAll(m_root + QStringLiteral("/Modules/Old.bak")), "old text");
    EXPECT_EQ(installedVersion(), 1);
    QStringDecoder decode("windows-1251");
    const QString log = decode(readAll(m_root + QStringLiteral("/Packages/trade_00001.log")));
    EXPECT_TRUE(log.startsWith(QStringLiteral("Обновление настройки. Версия:7.4.001. Дата:")));
    EXPECT_TRUE(log.contains(QStringLiteral("Прочитан файл file=\"Invoice.zfm\"\r\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("Запуск модуля обновлений: _update.zvb\r\nПривет из сценария\r\n")));
    EXPECT_TRUE(log.endsWith(QStringLiteral("Обновление завершено\r\n")));
    // SQL text from a package is never run against the book: a missing file is logged and answers
    // False, a found one is read whole and answers True.
    EXPECT_TRUE(log.contains(QStringLiteral("Не найден файл: ")));
    EXPECT_EQ(log.count(QStringLiteral("False\r\n")), 1);
    EXPECT_EQ(log.count(QStringLiteral("True\r\n")), 1);

    // The version is read back where it was written: the same package is not offered again.
    m_messages.clear();
    EXPECT_TRUE(RunConfigUpdates());
    EXPECT_TRUE(m_messages.isEmpty());

    // The next version replaces the module again: the first backup stays, the second is kept too.
    auto next = goodEntries();
    next[2].second = "newer text";
    writeFile(package(2), ZupBuild(next));
    EXPECT_TRUE(RunConfigUpdates());
    EXPECT_EQ(readAll(m_root + QStringLiteral("/Modules/Old.bak")), "old text");
    EXPECT_EQ(readAll(m_root + QStringLiteral("/Modules/Old.1.bak")), "new text");
    EXPECT_EQ(installedVersion(), 2);
}

TEST_F(Updates, AFailingPackageChangesNothing)
{
    const QByteArray good = ZupBuild(goodEntries());
    auto hostile = goodEntries();
    hostile[1].first = "../Modules/Old.zvb";
    auto otherProgram = goodEntries();
    otherProgram[0].second = R"(<update application="Zemvik7"/>)";
    auto newerBuild = goodEntries();
    newerBuild[0].second = R"(<update application="zemvik7" required_build="9999"/>)";
    const QString failing = QStringLiteral("Sub Main(u)\r\n u.WriteLog \"x\"\r\n u.Fail = True\r\nEnd Sub\r\n");
    const QString broken = QStringLiteral("Sub Main(u)\r\n Err.Raise 5\r\nEnd Sub\r\n");
    struct Case {
        const char* what;
        QByteArray bytes;
        QString message; // the last message shown
    };
    const Case cases[] = {
        {"truncated", good.left(good.size() - 3), QStringLiteral("не является файлом обновлений")},
        {"table cut", good.left(12 + 100), QStringLiteral("не является файлом обновлений")},
        {"path in a name", ZupBuild(hostile), QStringLiteral("недопустимое имя элемента ../Modules/Old.zvb")},
        {"no manifest", ZupBuild({}), QStringLiteral("не найден элемент _update.xml")},
        {"other program", ZupBuild(otherProgram), QStringLiteral("Ошибка при обновлении настройки")},
        {"newer build", ZupBuild(newerBuild), QStringLiteral("Ошибка при обновлении настройки")},
        {"script fails", ZupBuild(goodEntries(failing)), QStringLiteral("Ошибка при обновлении настройки")},
        {"script breaks", ZupBuild(goodEntries(broken)), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(package(1), c.bytes);
        m_messages.clear();
        EXPECT_FALSE(RunConfigUpdates());
        ASSERT_FALSE(m_messages.isEmpty());
        if (!c.message.isEmpty()) {
            EXPECT_TRUE(m_messages.last().contains(c.message)) << qPrintable(m_messages.join(" / "));
        }
        expectUnchanged();
    }
    // Cancel at the question: nothing is looked at.
    writeFile(package(1), good);
    m_answers = {IDCANCEL};
    EXPECT_FALSE(RunConfigUpdates());
    expectUnchanged();
}

TEST_F(Updates, ThePackagesRequiredBuildIsComparedWithTheProgramsOwn)
{
    // The program as started carries the build's number: a package for build 1 is for it, one
    // for the next build is refused with both numbers said.
    const long build = GetProgramVersion().build;
    ASSERT_GE(build, 1);
    EXPECT_EQ(AppBuildNumber(), build);
    auto next = goodEntries();
    next[0].second = QStringLiteral(R"(<update application="zemvik7" required_build="%1"/>)").arg(build + 1).toLatin1();
    writeFile(package(1), ZupBuild(next));
    EXPECT_FALSE(RunConfigUpdates());
    ASSERT_FALSE(m_messages.isEmpty());
    EXPECT_TRUE(
        m_messages.join(u'|').contains(QStringLiteral("(текущая версия: 7.4.%1)").arg(build, 3, 10, QLatin1Char('0'))))
        << qPrintable(m_messages.join(u'|'));
    expectUnchanged();

    auto first = goodEntries();
    first[0].second = R"(<update application="zemvik7" required_build="1"/>)";
    writeFile(package(1), ZupBuild(first));
    m_messages.clear();
    EXPECT_TRUE(RunConfigUpdates()) << qPrintable(m_messages.join(u'|'));
    EXPECT_EQ(installedVersion(), 1);
}

TEST_F(Updates, TheBeforeUpdateModuleRunsOnlyOnceTheAdministratorAgrees)
{
    const QString module = m_root + QStringLiteral("/Modules/_before_update.zvb");
    writeFile(module, ansi(QStringLiteral("Sub Main\r\n MsgBox \"Подготовка\"\r\nEnd Sub\r\n")));
    // No package waits: nothing to prepare, nothing asked.
    EXPECT_TRUE(RunConfigUpdates());
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'|'));

    // Refused: the module does not run and no package is applied.
    writeFile(package(1), ZupBuild(goodEntries()));
    m_answers = {IDCANCEL};
    EXPECT_FALSE(RunConfigUpdates());
    ASSERT_EQ(m_messages.size(), 1) << qPrintable(m_messages.join(u'|'));
    EXPECT_EQ(m_messages[0], AfxLoadString(IDS_BEFORE_UPDATE_ASK).arg(module, package(1)));
    EXPECT_FALSE(QFile::exists(m_root + QStringLiteral("/Forms/Invoice.zfm")));
    EXPECT_EQ(installedVersion(), 0);

    // Agreed: the module runs, then the package is asked about and applied.
    m_messages.clear();
    EXPECT_TRUE(RunConfigUpdates());
    ASSERT_GE(m_messages.size(), 3) << qPrintable(m_messages.join(u'|'));
    EXPECT_TRUE(m_messages[0].contains(package(1)));
    EXPECT_EQ(m_messages[1], QStringLiteral("Подготовка"));
    EXPECT_TRUE(m_messages[2].startsWith(QStringLiteral("Текущая настройка (Trade) требует обновления.")));
    EXPECT_EQ(installedVersion(), 1);
}

TEST(ZupFile, NamesThatLeaveTheFolderAreRefused)
{
    for (const char* name : {"../x.zvb", "a/b.zvb", "a\\b.zvb", "/etc/passwd", "c:x.zvb", "..", ""})
        EXPECT_FALSE(CZupFile::IsPlainFileName(QString::fromLatin1(name))) << name;
    for (const char* name : {"Invoice.zfm", "_update.xml", "отчёт.zsh"})
        EXPECT_TRUE(CZupFile::IsPlainFileName(QString::fromUtf8(name))) << name;
}

} // namespace
