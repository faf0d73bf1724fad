// A script's own SQL through the book server: it runs on the script login, the role that reads no
// secrets, which no statement can trade for another role; nothing it does outlives it; an
// administrator's SQL writes where the book allows it; the login's file is as private as the
// owner's.

#include "database/error.h"
#include "database/server.h"
#include "database/tests/testdb.h"
#include "platform/oledb/provider.h"
#include "server/tests/testserver.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using zservertest::TestServer;

namespace {

TEST(ScriptLoginSettings, TheLoginsFileIsPrivateAndItsTimeoutBounded)
{
    QTemporaryDir dir;
    int files = 0;
    auto write = [&](const QString& name, const QByteArray& text) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return path;
    };
    const QString owner = write("owner.conn", "host=127.0.0.1 user=owner password=x");
    const QString script = write("script.conn", "host=127.0.0.1 user=zemvik_script password=y");
    auto refusal = [&](const QString& extra) -> QString {
        const QString ini =
            write(QStringLiteral("server%1.ini").arg(++files),
                  QStringLiteral("[server]\nowner=%1\n%2\n[books]\nmain=zemvik_main\n").arg(owner, extra).toUtf8());
        try {
            const zserver::Settings s = zserver::loadSettings(ini);
            return s.scriptLogin() ? QStringLiteral("%1 %2").arg(s.script.user).arg(s.scriptTimeoutMs)
                                   : QStringLiteral("none");
        } catch (const std::runtime_error& e) {
            return QString::fromUtf8(e.what());
        }
    };
    EXPECT_EQ(refusal({}), "none");
    EXPECT_EQ(refusal("script=" + script), "zemvik_script 30000");
    EXPECT_EQ(refusal("script=" + script + "\nscript_timeout_s=5"), "zemvik_script 5000");
    EXPECT_TRUE(refusal("script=" + script + "\nscript_timeout_s=100000").contains("over a day"));
    EXPECT_TRUE(refusal("script=" + dir.filePath("missing")).contains("script login's connection file"));
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    EXPECT_TRUE(refusal("script=" + script).contains("may be read by others"));
}

class ScriptLoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!zdbtest::postgresAvailable())
            GTEST_SKIP() << "ZEMVIK_TEST_PG is not set";
        db_ = std::make_unique<zdbtest::TestDatabase>(zdb::Engine::PostgreSQL);
        owner_ = db_->connect();
        zdbtest::callProcedure(*owner_, "bp_user_create", {kAdmin, kPassword});
        zdbtest::callProcedure(*owner_, "bp_user_include", {kAdmin, "db_accessadmin"});
        zdbtest::callProcedure(*owner_, "bp_user_create", {kClerk, kPassword});
        zdbtest::callProcedure(*owner_, "bp_acl_setflag", {kClerk, 0, 0, 0x1, 0}); // every folder in view
    }

    // A statement of a script's own through a session of the server as the user; the error's
    // text, or the first row's values joined with "|".
    static QString ask(TestServer& server, const QString& user, const QString& sql)
    {
        oledb::DataSource source;
        source.Initialize(server.initString(user, kPassword));
        oledb::Session session;
        session.Open(source);
        try {
            zdb::Statement q = session.connection().scriptStatement(sql);
            q.run({});
            QStringList values;
            if (q.next())
                for (int i = 0; i < q.columnCount(); ++i)
                    values << q.text(i);
            return values.join(u'|');
        } catch (const zdb::Error& e) {
            return QStringLiteral("error: ") + e.text();
        }
    }

    qint64 count(const char* sql)
    {
        zdb::Statement q = owner_->scriptStatement(QString::fromLatin1(sql));
        q.run({});
        return q.next() ? q.integer(0) : -1;
    }

    static inline const QString kAdmin = QStringLiteral("zsqladmin");
    static inline const QString kClerk = QStringLiteral("zsqlclerk");
    static inline const QString kPassword = QStringLiteral("7315-sql");

    std::unique_ptr<zdbtest::TestDatabase> db_;
    std::unique_ptr<zdb::Connection> owner_;
};

// The statement's login is the script role itself: no setting of the role within a statement
// reaches another, and what the role may not read is refused by the database, whatever the
// statement calls on the way.
TEST_F(ScriptLoginTest, AScriptsSqlRunsAsTheScriptRoleAndCannotLeaveIt)
{
    TestServer server(*db_);
    const QString owner = db_->settings().user;
    EXPECT_EQ(ask(server, kClerk, "SELECT session_user, current_user, count(*) > 0 FROM sys_params"),
              "zemvik_script|zemvik_script|true");
    const qint64 params = count("SELECT count(*) FROM sys_params");
    for (const QString& sql : {
             QStringLiteral("SELECT hash FROM users"),
             QStringLiteral("SELECT count(*) FROM change_log"),
             QStringLiteral("SELECT * FROM acl_entries"),
             QStringLiteral("SELECT set_config('role', 'none', true), table_to_xml('users', true, false, '')"),
             QStringLiteral("SELECT set_config('role', '%1', true), table_to_xml('users', true, false, '')").arg(owner),
             QStringLiteral("SELECT set_config('session_authorization', '%1', true)").arg(owner),
             QStringLiteral("SELECT query_to_xml('DELETE FROM sys_params RETURNING 1', true, true, '')"),
         }) {
        const QString answer = ask(server, kAdmin, sql);
        EXPECT_TRUE(answer.startsWith("error: ") && !answer.contains("A script's own SQL")) << sql.toStdString();
    }
    for (const char* write : {"DELETE FROM sys_params", "UPDATE users SET is_admin = 1"})
        EXPECT_TRUE(ask(server, kAdmin, write).contains("A script's own SQL may only read the book")) << write;
    EXPECT_TRUE(
        ask(server, kAdmin, "WITH d AS (DELETE FROM sys_params RETURNING 1) SELECT count(*) FROM d").startsWith("error: "));
    EXPECT_EQ(count("SELECT count(*) FROM sys_params"), params);
    EXPECT_EQ(count("SELECT count(*) FROM users WHERE is_admin <> 0"), 1);
}

// A statement cannot end or interrupt the other sessions of the script login (other users'
// statements), not even through SQL text it makes.
TEST_F(ScriptLoginTest, AStatementCannotSignalOtherSessions)
{
    TestServer server(*db_);
    for (const char* sql : {
             "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'zemvik_script'",
             "SELECT pg_catalog.\"PG_CANCEL_BACKEND\"(pg_backend_pid())",
             "SELECT U&\"pg_\\0063ancel_backend\"(1)",
             "SELECT query_to_xml('SELECT pg_' || 'terminate_backend(1)', true, true, '')",
         })
        EXPECT_TRUE(ask(server, kClerk, sql).contains("may not end or interrupt other sessions")) << sql;
    EXPECT_EQ(ask(server, kClerk, "SELECT 1"), "1");
}

// An owner that may create roles but is no superuser lets the script role log on.
TEST_F(ScriptLoginTest, AnOwnerWithCreateRoleMakesTheScriptLogin)
{
    const QString creator = QStringLiteral("zt_creator_%1").arg(::getpid());
    const QString database = db_->settings().database;
    auto server = zdb::Connection::open(zdbtest::postgresServer());
    server->execDirect(QStringLiteral("DROP ROLE IF EXISTS %1; CREATE ROLE %1 LOGIN CREATEROLE PASSWORD 'zt-creator'; "
                                      "ALTER DATABASE \"%2\" OWNER TO %1")
                           .arg(creator, database));
    zdb::ConnectionSettings asCreator = db_->settings();
    asCreator.user = creator;
    asCreator.password = QStringLiteral("zt-creator");
    // One test at a time sets the shared role's password, as the test server does.
    server->execDirect(QStringLiteral("SELECT pg_advisory_lock(740405)"));
    QString failure;
    try {
        zdb::enableScriptLogin(*zdb::Connection::open(asCreator), QString::fromLatin1(TestServer::kScriptPassword));
    } catch (const zdb::Error& e) {
        failure = e.text();
    }
    server->execDirect(QStringLiteral("SELECT pg_advisory_unlock(740405); ALTER DATABASE \"%2\" OWNER TO %3; "
                                      "DROP ROLE %1")
                           .arg(creator, database, zdbtest::postgresServer().user));
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    TestServer served(*db_);
    EXPECT_EQ(ask(served, kClerk, "SELECT session_user"), "zemvik_script");
}

// The settings, locks and time a statement takes end with it, on a pool of one connection.
TEST_F(ScriptLoginTest, NothingAStatementDidOutlivesIt)
{
    zserver::Settings settings = TestServer::settingsFor(*db_);
    settings.pool = 1;
    settings.scriptTimeoutMs = 300;
    TestServer server(*db_, settings);
    EXPECT_EQ(ask(server, kClerk,
                  "SELECT pg_advisory_lock(7405), set_config('search_path', 'pg_catalog', false), "
                  "set_config('statement_timeout', '0', false)"),
              "|pg_catalog|0");
    EXPECT_EQ(count("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND objid = 7405"), 0);
    EXPECT_EQ(ask(server, kClerk, "SELECT current_setting('search_path'), count(*) > 0 FROM sys_params"),
              "\"$user\", public|true");
    EXPECT_TRUE(ask(server, kClerk, "SELECT pg_sleep(30)").contains("statement timeout"));
}

// An administrator's SQL runs as the book's owner where the book's setting allows it, and may
// write; a clerk's still only reads, on the script login.
TEST_F(ScriptLoginTest, AnAdministratorsSqlWritesWhereTheBookAllowsIt)
{
    TestServer server(*db_);
    const char* update = "UPDATE sys_params SET text_value = 'ON' WHERE name = 'LOG'";
    EXPECT_TRUE(ask(server, kAdmin, update).startsWith("error: "));
    owner_->execDirect("UPDATE sys_params SET num_value = 1 WHERE name = 'SCRIPT_SQL_ADMIN'");
    EXPECT_EQ(ask(server, kAdmin, update), "");
    EXPECT_EQ(count("SELECT count(*) FROM sys_params WHERE name = 'LOG' AND text_value = 'ON'"), 1);
    EXPECT_EQ(ask(server, kAdmin, "SELECT session_user = 'zemvik_script'"), "false");
    EXPECT_TRUE(ask(server, kClerk, "UPDATE sys_params SET text_value = 'OFF' WHERE name = 'LOG'").startsWith("error: "));
    EXPECT_EQ(ask(server, kClerk, "SELECT session_user"), "zemvik_script");
}

// A script's SQL reads whole tables: a clerk from whom the book's rights hide a folder's documents
// is refused it, and so is one from whom they hide a document state; the administrator is not.
TEST_F(ScriptLoginTest, AClerkWhoseRightsHideDocumentsRunsNoSql)
{
    TestServer server(*db_);
    const char* read = "SELECT count(*) >= 0 FROM operations";
    EXPECT_EQ(ask(server, kClerk, read), "true");
    const int safe =
        zdbtest::callProcedure(*owner_, "bp_folder_createnew", {"Сейф", 0, 0, QVariant()}).returnValue().value_or(0);
    zdbtest::callProcedure(*owner_, "bp_acl_setflag", {kClerk, 0, safe, 0x10000, 0});
    EXPECT_TRUE(ask(server, kClerk, read).contains("hide some of them")) << ask(server, kClerk, read).toStdString();
    EXPECT_EQ(ask(server, kAdmin, read), "true");
    zdbtest::callProcedure(*owner_, "bp_acl_setflag", {kClerk, 0, safe, 0x1, 0});
    EXPECT_EQ(ask(server, kClerk, read), "true");
    zdbtest::callProcedure(*owner_, "bp_state_update", {0, "Проведён", "П", 1});
    EXPECT_TRUE(ask(server, kClerk, read).contains("hide some of them"));
}

// Without a script login the server runs no script's SQL, and a login that may read the users
// (the owner's, named by mistake) is refused.
TEST_F(ScriptLoginTest, OnlyTheScriptRolesLoginRunsAScriptsSql)
{
    zserver::Settings settings = TestServer::settingsFor(*db_);
    settings.script = {};
    TestServer none(*db_, settings);
    EXPECT_TRUE(ask(none, kClerk, "SELECT 1").contains("no script login")) << ask(none, kClerk, "SELECT 1").toStdString();
    settings.script = db_->settings();
    settings.script.database.clear();
    TestServer owners(*db_, settings);
    EXPECT_TRUE(ask(owners, kClerk, "SELECT 1").contains("may read the book's users"));
}

} // namespace
