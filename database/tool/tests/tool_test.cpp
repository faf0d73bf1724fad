#include "database/bookfile.h"
#include "database/error.h"
#include "database/server.h"
#include "database/tests/testdb.h"
#include "database/tool/dbtool.h"
#include "platform/oledb/connstring.h"
#include "platform/oledb/udl.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

struct ToolRun {
    int rc;
    QString out;
    QString err;
};

ToolRun tool(const QStringList& args)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    const int rc = RunDbTool(args, o, e);
    o.flush();
    e.flush();
    return {rc, out, err};
}

// Creates, checks, writes and reads through a link, whatever the engine behind it.
void exercise(const QString& udl)
{
    ToolRun r = tool({"check", udl});
    EXPECT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(r.out, "OK\n");
    EXPECT_EQ(tool({"upgrade", udl}).rc, 0);

    r = tool({"call", udl, "{call bp_sys_setperiod} ?,?", "date:2026-01-01", "null"});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    r = tool({"call", udl, "{call bp_sys_settitles} ?", "Счёт\tакт"});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    r = tool({"call", udl, "{call bp_sys_load}"});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("START_DATE\t\t\t2026-01-01\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("DOC_TITLES\tСчёт\\tакт\t\t\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("VERSION\t7.4\t404\t\n"));

    r = tool({"call", udl, "{? = call bp_applock} ?", "op_5"});
    EXPECT_EQ(r.out, "RETURN\t0\n");
    r = tool({"call", udl, "{call bp_srv_info}"});
    EXPECT_EQ(r.rc, 0);

    // Errors are told and give a non-zero status.
    r = tool({"call", udl, "{call bp_sys_settitles} ?"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains("markers"));
    r = tool({"call", udl, "{call bp_nothing}"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains("bp_nothing"));
    EXPECT_EQ(tool({"call", udl, "{call bp_sys_setmycompany} ?", "date:not-a-date"}).rc, 1);
}

} // namespace

TEST(DbTool, CreatesASingleFileBookAndCallsProcedures)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Книга.zdb");
    ToolRun r = tool({"create", file});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QString udl = dir.filePath("Книга.udl");
    ASSERT_TRUE(QFileInfo::exists(udl));
    exercise(udl);

    // Never over an existing file or link.
    r = tool({"create", file, "--udl", dir.filePath("other.udl")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("other.udl")));
    EXPECT_EQ(tool({"create", dir.filePath("new.zdb"), "--udl", udl}).rc, 1);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("new.zdb")));

    EXPECT_EQ(tool({"check", dir.filePath("none.udl")}).rc, 1);
    EXPECT_EQ(tool({}).rc, 2);
    EXPECT_EQ(tool({"frobnicate"}).rc, 2);
}

// Once a single-file book has a user, the tool opens it as a user it is told of, with the password
// from the environment; without one it says how to name one.
TEST(DbTool, OpensABookWithUsersAsTheUserNamed)
{
    QTemporaryDir dir;
    const QString udl = dir.filePath("users.udl");
    ASSERT_EQ(tool({"create", dir.filePath("users.zdb")}).rc, 0);
    ToolRun r = tool({"call", udl, "{call bp_user_create} ?, ?", "s:anna", "s:7315"});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();

    qunsetenv("ZEMVIK_USER");
    qputenv("ZEMVIK_PASSWORD", "7315");
    r = tool({"check", udl});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains("--user")) << r.err.toStdString();

    r = tool({"check", udl, "--user", "anna"});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "OK\n");
    r = tool({"--user", "anna", "call", udl, "{call bp_sys_load}"});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    qputenv("ZEMVIK_USER", "anna");
    EXPECT_EQ(tool({"check", udl}).rc, 0);

    qputenv("ZEMVIK_PASSWORD", "wrong");
    r = tool({"check", udl});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains("anna")) << r.err.toStdString();
    qunsetenv("ZEMVIK_USER");
    qunsetenv("ZEMVIK_PASSWORD");
}

TEST(DbTool, CreatesAServerDatabase)
{
    if (!zdbtest::postgresAvailable())
        GTEST_SKIP() << "ZEMVIK_TEST_PG is not set";
    const zdb::ConnectionSettings server = zdbtest::postgresServer();
    QTemporaryDir dir;
    const QString name =
        QStringLiteral("zt_tool_%1_%2").arg(::getpid()).arg(QRandomGenerator::global()->generate() % 100000);
    const QString udl = dir.filePath("server.udl");
    const QString serverText =
        QStringLiteral("host=%1 port=%2 user=%3").arg(server.host).arg(server.port).arg(server.user);
    qputenv("ZEMVIK_PASSWORD", server.password.toUtf8());
    ToolRun r = tool({"create", "--server", serverText, "--database", name, "--udl", udl});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    exercise(udl);
    EXPECT_EQ(tool({"create", "--server", serverText, "--database", "bad name; --", "--udl", dir.filePath("b.udl")}).rc,
              1);
    qunsetenv("ZEMVIK_PASSWORD");
    EXPECT_EQ(tool({"check", udl}).rc, 1); // no password: refused

    // Another login of the server: a new book lets nobody but its owner connect, and the tool
    // works for the owner only.
    const QString other = name + QStringLiteral("_login");
    auto owner = zdb::Connection::open(server);
    auto serverStatement = [&](zdb::Sql sql, const QVariantList& names) {
        zdb::Statement q = owner->statement(sql);
        q.run(names);
        ASSERT_TRUE(q.next());
        owner->execDirect(q.value(0).toString());
    };
    serverStatement("SELECT format('CREATE ROLE %I LOGIN PASSWORD %L', CAST(? AS TEXT), 'zt-7315')", {other});
    auto cs = oledb::ConnectionString::parse(oledb::ReadUdlFile(udl).initString);
    cs->set(QStringLiteral("User ID"), other);
    const QString otherUdl = dir.filePath("other.udl");
    ASSERT_TRUE(oledb::WriteUdlFile(otherUdl, cs->toString()));
    qputenv("ZEMVIK_PASSWORD", "zt-7315");
    r = tool({"check", otherUdl});
    EXPECT_EQ(r.rc, 1);
    EXPECT_FALSE(r.err.contains("owner")) << "the server let the login connect: " << r.err.toStdString();
    serverStatement("SELECT format('GRANT CONNECT ON DATABASE %I TO %I', CAST(? AS TEXT), CAST(? AS TEXT))",
                    {name, other});
    r = tool({"check", otherUdl});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains("owner")) << r.err.toStdString();
    qunsetenv("ZEMVIK_PASSWORD");
    zdb::dropServerDatabase(server, name);
    owner.reset();
    zdbtest::dropServerRoles({other});
}

// A password on the command line is seen by every user of the computer: the tool refuses it before
// it connects, says where the password goes instead, and never repeats it.
TEST(DbTool, RefusesAPasswordOnTheCommandLine)
{
    QTemporaryDir dir;
    const QString udl = dir.filePath("server.udl");
    for (const char* server : {"host=127.0.0.1 port=5432 user=u password=Тайна1", "password=Тайна1 host=h",
                               "host=h PASSWORD = Тайна1", "host=h;password=Тайна1"}) {
        SCOPED_TRACE(server);
        const ToolRun r = tool({"create", "--server", server, "--database", "zt_never", "--udl", udl});
        EXPECT_EQ(r.rc, 1);
        EXPECT_TRUE(r.err.contains("ZEMVIK_PASSWORD")) << r.err.toStdString();
        EXPECT_FALSE((r.out + r.err).contains("Тайна1"));
        EXPECT_FALSE(QFileInfo::exists(udl));
    }
}

// What killed runs left beside a book is removed by the next create, but only files of that
// making: one that a live run is writing, and files of other names, stay.
TEST(DbTool, CreateRemovesWhatKilledRunsLeft)
{
    QTemporaryDir dir;
    const QString book = dir.filePath("Книга.zdb");
    const QStringList dead = {"Книга.zdb.Ab3dE9.part", "Книга.zdb.Ab3dE9.part-wal", "Книга.zdb.rev2.bak.x0x0x0.part",
                              "Книга.udl.q1w2e3.part", "Книга.zdb.gone00.part-shm"};
    const QStringList kept = {"Книга.zdb.notes.part", "Книга.zdb.rev2.bak", "Другая.zdb.Ab3dE9.part"};
    for (const QString& name : dead + kept) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    zdb::PendingFile live(book); // a run that is still writing
    const ToolRun r = tool({"create", book});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    for (const QString& name : dead)
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(live.path()));
    EXPECT_EQ(r.out.count("Removed the unfinished file"), 3) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Книга.zdb.Ab3dE9.part'")) << r.out.toStdString();
}

// check compares the turnover totals (with their deltas) with the transactions, tells what
// differs, and writes them afresh when asked.
TEST(DbTool, ChecksAndRebuildsTheTurnoverTotals)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("book.zdb");
    ASSERT_EQ(tool({"create", file}).rc, 0);
    const QString udl = dir.filePath("book.udl");
    {
        zdb::ConnectionSettings settings;
        settings.file = file;
        auto conn = zdb::Connection::open(settings);
        for (const char* sql :
             {"INSERT INTO accounts (acc_id, acc_name, acc_code, acc_guid) VALUES (1, 'A', '10', 'a1'), "
              "(2, 'B', '20', 'a2')",
              "INSERT INTO operations (op_id, op_date, op_done) VALUES (1, 46027, 2)",
              // A transaction numbered past the mark is read as it stands: this one is not.
              "UPDATE turnover_mark SET tm_last = 1000",
              "INSERT INTO transactions (op_id, tr_list, tr_row, tr_date, tr_done, acc_db, acc_cr, tr_sum) "
              "VALUES (1, 0, 0, 46027, 2, 1, 2, 1234500)"})
            conn->execDirect(QString::fromLatin1(sql)); // past the procedures: the totals miss it
    }
    // check tells the difference, and then writes the totals afresh when asked.
    auto expectFoundAndRebuilt = [&](const char* difference) {
        ToolRun r = tool({"check", udl});
        EXPECT_EQ(r.rc, 1);
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(difference))) << r.out.toStdString();
        r = tool({"check", udl, "--rebuild-totals"});
        EXPECT_EQ(r.rc, 0) << r.out.toStdString();
        EXPECT_EQ(r.out, "The turnover totals were rebuilt from the transactions.\nOK\n");
        EXPECT_EQ(tool({"check", udl}).out, "OK\n");
    };
    expectFoundAndRebuilt("The turnover totals of account 1 for 01.2026 hold debit 0.0000, credit 0.0000 "
                          "(0 and 0 transactions); its transactions give 123.4500, 0.0000 (1 and 0).");
    // A delta not merged yet counts with the totals: a wrong one is found, and the rebuild drops it.
    {
        zdb::ConnectionSettings settings;
        settings.file = file;
        zdb::Connection::open(settings)->execDirect(
            QStringLiteral("INSERT INTO turnover_deltas (tt_kind, acc_id, tt_key, tt_month, tt_credit) "
                           "VALUES (0, 2, 0, 202601, -10000)"));
    }
    expectFoundAndRebuilt("The turnover totals of account 2 for 01.2026 hold debit 0.0000, credit 122.4500 "
                          "(0 and 1 transactions); its transactions give 0.0000, 123.4500 (0 and 1).");
}

// script-login lets the role zemvik_script log on to the book with the password of the book
// server's script file: read-only, and still without the book's secrets.
TEST(DbTool, LetsTheScriptRoleLogOnWithThePasswordOfItsFile)
{
    if (!zdbtest::postgresAvailable())
        GTEST_SKIP() << "ZEMVIK_TEST_PG is not set";
    const zdbtest::TestDatabase db(zdb::Engine::PostgreSQL);
    QTemporaryDir dir;
    const QString udl = dir.filePath("book.udl");
    ASSERT_TRUE(oledb::WriteUdlFile(udl, db.initString(false)));
    // One role for the whole test server: every test that enables it sets this password.
    const zdb::ConnectionSettings& s = db.settings();
    const QString file = dir.filePath("script.conn");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            QStringLiteral("host=%1 port=%2 user=zemvik_script password=zemvik-script-test").arg(s.host).arg(s.port).toUtf8());
    }
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    qputenv("ZEMVIK_PASSWORD", s.password.toUtf8());
    ToolRun r = tool({"script-login", udl, file});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains("may be read by others")) << r.err.toStdString();
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    {
        auto server = zdb::Connection::open(zdbtest::postgresServer());
        server->execDirect(QStringLiteral("SELECT pg_advisory_lock(740405)")); // as the server tests do
        r = tool({"script-login", udl, file});
        server->execDirect(QStringLiteral("SELECT pg_advisory_unlock(740405)"));
    }
    qunsetenv("ZEMVIK_PASSWORD");
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();

    zdb::ConnectionSettings login = s;
    login.user = QStringLiteral("zemvik_script");
    login.password = QStringLiteral("zemvik-script-test");
    auto conn = zdb::Connection::open(login);
    zdb::Statement q = conn->scriptStatement(QStringLiteral(
        "SELECT session_user, current_setting('default_transaction_read_only'), count(*) FROM sys_params"));
    q.run({});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), "zemvik_script");
    EXPECT_EQ(q.text(1), "on");
    EXPECT_GT(q.integer(2), 0);
    EXPECT_THROW(conn->scriptStatement(QStringLiteral("SELECT hash FROM users")).run({}), zdb::Error);
    EXPECT_THROW(conn->scriptStatement(QStringLiteral("DELETE FROM sys_params")).run({}), zdb::Error);
}
