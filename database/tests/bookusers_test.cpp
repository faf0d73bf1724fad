// The book's own users on both engines: their logon, what a script's own SQL may do for them, and
// the upgrade that turns the server logins of an older PostgreSQL book into users of the book.

#include "database/error.h"
#include "database/password.h"
#include "database/schema.h"
#include "database/scriptsql.h"
#include "database/tests/engine_param.h"

#include <QRandomGenerator>

using namespace zdb;
using zdbtest::callProcedure;

namespace {

QString someName(const char* prefix)
{
    return QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(QRandomGenerator::global()->generate() % 1000000);
}

qint64 numberOf(Connection& conn, const char* sql, const QVariantList& values = {})
{
    Statement q = conn.scriptStatement(QString::fromUtf8(sql));
    q.run(values);
    return q.next() ? q.integer(0) : -1;
}

} // namespace

class BookUsersTest : public zdbtest::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        admin_ = someName("zadm");
        clerk_ = someName("zclk");
        // The first user of a single-file book administers it; on PostgreSQL the owner says so.
        callProcedure(*conn_, "bp_user_create", {admin_, "7315"});
        if (GetParam() == Engine::PostgreSQL)
            callProcedure(*conn_, "bp_user_include", {admin_, "db_accessadmin"});
        auto admin = db_->connectAs(admin_, "7315");
        callProcedure(*admin, "bp_user_create", {clerk_, "7315"});
        callProcedure(*admin, "bp_acl_setflag", {clerk_, 0, 0, 0x1, 0}); // every folder in view
    }

    Error::Kind failure(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const Error& e) {
            return e.kind();
        }
        return Error::Kind(-1);
    }

    QString admin_, clerk_;
};
ZDB_BOTH_ENGINES(BookUsersTest);

// A wrong password, an unknown name and a user without a password yet each cost what a right
// password costs: the work done tells nobody which names exist. A logon without a name costs nothing.
TEST_P(BookUsersTest, EveryFailedLogonDoesTheWorkOfARightOne)
{
    conn_->statement("INSERT INTO users (name) VALUES (?)").run({QStringLiteral("zmoved")});
    auto work = [&](const QString& user, const QString& password, bool accepted) {
        const qint64 before = passwordIterationsRun();
        if (accepted)
            EXPECT_NO_THROW(conn_->authenticateBookUser(user, password));
        else
            EXPECT_EQ(failure([&] { conn_->authenticateBookUser(user, password); }), Error::Kind::AuthFailed);
        return passwordIterationsRun() - before;
    };
    const qint64 right = work(clerk_, "7315", true);
    EXPECT_EQ(right, zdbtest::kTestPasswordIterations);
    EXPECT_EQ(work(clerk_, "7316", false), right);
    EXPECT_EQ(work(QStringLiteral("znobody"), "7315", false), right);
    EXPECT_EQ(work(QStringLiteral("zmoved"), "", false), right);
    // No name at all, as the owner's link of a book with users gives it: no user has an empty
    // name, so nothing is to be hidden and nothing is derived.
    EXPECT_EQ(work(QString(), "", false), 0);
}

// Rights follow the user the connection acts for, not the login it was opened with.
TEST_P(BookUsersTest, ProceduresCheckTheBookUserTheConnectionActsFor)
{
    auto clerk = db_->connectAs(clerk_, "7315");
    EXPECT_EQ(clerk->user(), clerk_);
    EXPECT_FALSE(clerk->dialect().isAdmin(*clerk));
    EXPECT_EQ(failure([&] {
                  callProcedure(*clerk, "bp_user_create", {QStringLiteral("zother"), "x"});
              }),
              Error::Kind::Refused);
    auto admin = db_->connectAs(admin_, "7315");
    EXPECT_TRUE(admin->dialect().isAdmin(*admin));
    callProcedure(*admin, "bp_user_include", {clerk_, "db_accessadmin"});
    clerk->setBookUser(clerk_); // what the connection knew of the user goes
    EXPECT_TRUE(clerk->dialect().isAdmin(*clerk));
    EXPECT_EQ(failure([&] {
                  callProcedure(*admin, "bp_user_grant", {QStringLiteral("postgres"), "x"});
              }),
              Error::Kind::Refused);
}

TEST_P(BookUsersTest, AScriptsOwnSqlReadsTheBookButNoSecretsAndWritesNothing)
{
    auto clerk = db_->connectAs(clerk_, "7315");
    const ScriptRows rows = runScriptSqlReadOnly(*clerk, "SELECT ? + 1 AS answer, count(*) FROM sys_params", {41});
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.names.value(0), QStringLiteral("answer"));
    EXPECT_EQ(rows.rows[0][0].toInt(), 42);
    EXPECT_GT(rows.rows[0][1].toInt(), 0);
    for (const char* write : {"DELETE FROM sys_params", "UPDATE users SET is_admin = 1",
                              "WITH d AS (DELETE FROM sys_params RETURNING 1) SELECT count(*) FROM d"})
        EXPECT_THROW(runScriptSqlReadOnly(*clerk, write, {}), Error) << write;
    EXPECT_EQ(numberOf(*conn_, "SELECT count(*) FROM users WHERE is_admin <> 0"), 1);
    // The connection itself is left as it was: the procedures write on it.
    callProcedure(*clerk, "sp_password", {"7315", "8426", clerk_});
    EXPECT_NO_THROW(conn_->authenticateBookUser(clerk_, "8426"));
    if (GetParam() == Engine::SQLite)
        return; // the single-file book's tables are all its owner's: the file is
    for (const char* secret :
         {"SELECT hash FROM users", "SELECT count(*) FROM change_log", "SELECT * FROM acl_entries",
          "SELECT * FROM group_members", "RESET ROLE", "SET ROLE NONE",
          "SELECT set_config('role', 'none', true), (SELECT count(*) FROM users)",
          "SELECT query_to_xml(concat('SELECT set_', 'config(''role'', ''none'', true)'), true, true, '')"})
        EXPECT_THROW(runScriptSqlReadOnly(*clerk, secret, {}), Error) << secret;
}

// Rights that hide a folder's documents from a clerk refuse her a script's own SQL on PostgreSQL,
// where it would read them; a single-file book opened directly is its owner's file.
TEST_P(BookUsersTest, AScriptsOwnSqlIsRefusedToAClerkFromWhomRightsHideDocuments)
{
    auto admin = db_->connectAs(admin_, "7315");
    const int safe = callProcedure(*admin, "bp_folder_createnew", {"Сейф", 0, 0, QVariant()}).returnValue().value_or(0);
    callProcedure(*admin, "bp_acl_setflag", {clerk_, 0, safe, 0x10000, 0});
    auto clerk = db_->connectAs(clerk_, "7315");
    const char* read = "SELECT count(*) FROM operations WHERE op_folder = ?";
    if (GetParam() == Engine::SQLite) {
        EXPECT_NO_THROW(runScriptSqlReadOnly(*clerk, read, {safe}));
        return;
    }
    EXPECT_EQ(failure([&] { runScriptSqlReadOnly(*clerk, read, {safe}); }), Error::Kind::Refused);
    EXPECT_NO_THROW(runScriptSqlReadOnly(*admin, read, {safe}));
}

// Inside the client's own transaction the script's SQL reads what the transaction wrote, and
// neither its failure nor its role outlives it.
TEST_P(BookUsersTest, AScriptsOwnSqlInsideTheClientsTransactionLeavesItAsItWas)
{
    auto admin = db_->connectAs(admin_, "7315");
    ASSERT_TRUE(admin->begin());
    callProcedure(*admin, "sp_addrole", {QStringLiteral("zgroup")});
    EXPECT_THROW(runScriptSqlReadOnly(*admin, "DELETE FROM sys_params", {}), Error);
    const ScriptRows seen = runScriptSqlReadOnly(*admin, "SELECT count(*) FROM menu_actions", {});
    EXPECT_EQ(seen.rows.size(), 1u);
    callProcedure(*admin, "sp_addrole", {QStringLiteral("zgroup2")});
    ASSERT_TRUE(admin->commit());
    EXPECT_EQ(numberOf(*conn_, "SELECT count(*) FROM user_groups"), 2);
}

// The setting lets an administrator's script SQL write; nobody else's.
TEST_P(BookUsersTest, TheSettingLetsAnAdministratorsSqlWrite)
{
    if (GetParam() == Engine::SQLite)
        GTEST_SKIP() << "a single-file book's script SQL only reads through this path";
    conn_->execDirect("UPDATE sys_params SET num_value = 1 WHERE name = 'SCRIPT_SQL_ADMIN'");
    auto admin = db_->connectAs(admin_, "7315");
    const ScriptRows done =
        runScriptSqlReadOnly(*admin, "UPDATE sys_params SET text_value = 'ON' WHERE name = 'LOG'", {});
    EXPECT_EQ(done.affected, 1);
    auto clerk = db_->connectAs(clerk_, "7315");
    EXPECT_THROW(runScriptSqlReadOnly(*clerk, "UPDATE sys_params SET text_value = 'OFF' WHERE name = 'LOG'", {}), Error);
    EXPECT_THROW(runScriptSqlReadOnly(*clerk, "SELECT hash FROM users", {}), Error);
}

// An older PostgreSQL book whose users and groups were server roles, as releases before the
// book's own users made them.
TEST(BookUsersUpgrade, ServerLoginsBecomeBookUsersAndLoseTheirAccess)
{
    if (!zdbtest::postgresAvailable())
        GTEST_SKIP() << "ZEMVIK_TEST_PG is not set";
    const QString user = someName("zold"), boss = someName("zboss"), group = someName("zoldg");
    {
        zdbtest::TestDatabase db(Engine::PostgreSQL, false);
        auto owner = db.connect();
        createSchemaAtRevision(*owner, 15);
        for (const auto& [name, op, arg] : {std::tuple{user, "create_login", QStringLiteral("old-7315")},
                                            std::tuple{boss, "create_login", QStringLiteral("old-7315")},
                                            std::tuple{group, "create_group", QString()}}) {
            owner->statement("SELECT zem_role_ddl(?, ?, ?)").run({QString::fromLatin1(op), name, arg});
            owner->statement("SELECT zem_role_ddl('tables', ?, NULL)").run({name});
            owner->statement("INSERT INTO app_roles (name, is_group) VALUES (?, ?)").run({name, arg.isNull() ? 1 : 0});
        }
        owner->statement("SELECT zem_role_ddl('grant', ?, ?)").run({user, group});
        owner->execDirect("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'zemvik_admin') THEN "
                          "CREATE ROLE zemvik_admin NOLOGIN; END IF; END $$");
        owner->statement("SELECT zem_role_ddl('grant', ?, 'zemvik_admin')").run({boss});
        ConnectionSettings direct = db.settings();
        direct.user = user;
        direct.password = "old-7315";
        ASSERT_NO_THROW(Connection::open(direct)) << "the old book's users log on to the server";

        const UpgradeReport report = upgradeSchema(*owner);
        EXPECT_EQ(report.to, latestRevision());
        ASSERT_EQ(report.notes.size(), 1);
        EXPECT_TRUE(report.notes[0].contains(user) && report.notes[0].contains(boss)) << report.notes[0].toStdString();
        EXPECT_FALSE(report.notes[0].contains(group));

        EXPECT_THROW(Connection::open(direct), Error);
        EXPECT_EQ(numberOf(*owner, "SELECT count(*) FROM information_schema.role_table_grants WHERE grantee IN (?, ?, ?)",
                           {user, boss, group}),
                  0);
        EXPECT_EQ(numberOf(*owner, "SELECT is_admin FROM users WHERE name = ?", {boss}), 1);
        EXPECT_EQ(numberOf(*owner, "SELECT is_admin FROM users WHERE name = ?", {user}), 0);
        EXPECT_EQ(owner->dialect().groupsOf(*owner, user), QStringList{group});
        EXPECT_FALSE(hasTable(*owner, QStringLiteral("app_roles")));
        // No password until an administrator sets one.
        EXPECT_THROW(owner->authenticateBookUser(user, "old-7315"), Error);
        callProcedure(*owner, "sp_password", {QVariant(), "new-7315", user});
        EXPECT_NO_THROW(owner->authenticateBookUser(user, "new-7315"));
        EXPECT_TRUE(checkSchema(*owner).isEmpty()) << checkSchema(*owner).join('\n').toStdString();
    }
    zdbtest::dropServerRoles({user, boss, group});
}
