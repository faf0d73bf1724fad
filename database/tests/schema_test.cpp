#include "database/error.h"
#include "database/password.h"
#include "database/schema.h"
#include "database/server.h"
#include "database/tests/engine_param.h"

#include <QFile>
#include <QFileInfo>

using namespace zdb;
using zdbtest::EngineTest;

namespace {

QVariant scalar(Connection& conn, const QString& sql)
{
    try {
        Statement q = conn.scriptStatement(sql);
        q.run({});
        return q.next() ? q.value(0) : QVariant();
    } catch (const Error&) {
        return {};
    }
}

} // namespace

class SchemaTest : public EngineTest {};
ZDB_BOTH_ENGINES(SchemaTest);

TEST_P(SchemaTest, NewDatabaseCarriesTheVersionsAndChecksClean)
{
    EXPECT_EQ(scalar(*conn_, "SELECT num_value FROM sys_params WHERE name='VERSION'").toInt(), 404);
    EXPECT_EQ(scalar(*conn_, "SELECT num_value FROM sys_params WHERE name='VERSION_P'").toInt(), 233);
    EXPECT_EQ(currentRevision(*conn_), latestRevision());
    EXPECT_TRUE(checkSchema(*conn_).isEmpty()) << checkSchema(*conn_).join('\n').toStdString();
    EXPECT_THROW(createSchema(*conn_), Error);
    // Nothing to do on a current database, and no copy made.
    const UpgradeReport r = upgradeSchema(*conn_);
    EXPECT_EQ(r.from, r.to);
    EXPECT_TRUE(r.backup.isEmpty());
}

TEST_P(SchemaTest, CaseFoldingCoversCyrillic)
{
    EXPECT_EQ(scalar(*conn_, QStringLiteral("SELECT zem_fold('ПРИВЕТ Мир')")).toString(),
              QStringLiteral("привет мир"));
}

TEST_P(SchemaTest, AnotherSchemaVersionIsRefusedAndLeftAlone)
{
    conn_->execDirect("UPDATE sys_params SET num_value = 403 WHERE name = 'VERSION'");
    try {
        upgradeSchema(*conn_);
        FAIL() << "upgrade accepted version 403";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::Version);
    }
    EXPECT_EQ(scalar(*conn_, "SELECT num_value FROM sys_params WHERE name='VERSION'").toInt(), 403);
    EXPECT_FALSE(checkSchema(*conn_).isEmpty());

    conn_->execDirect("UPDATE sys_params SET num_value = 404 WHERE name = 'VERSION'");
    conn_->execDirect("UPDATE sys_params SET num_value = 9999 WHERE name = 'SCHEMA_REV'");
    EXPECT_THROW(upgradeSchema(*conn_), Error);
}

TEST_P(SchemaTest, TransactionsRefuseNestingAndRollBack)
{
    ASSERT_TRUE(conn_->begin());
    EXPECT_FALSE(conn_->begin());
    conn_->execDirect("UPDATE sys_params SET text_value = 'changed' WHERE name = 'LOG'");
    EXPECT_TRUE(conn_->rollback());
    EXPECT_EQ(scalar(*conn_, "SELECT text_value FROM sys_params WHERE name='LOG'").toString(), "OFF");
    {
        WriteGuard guard(*conn_);
        conn_->execDirect("UPDATE sys_params SET text_value = 'left' WHERE name = 'LOG'");
        // no commit: the guard rolls back
    }
    EXPECT_FALSE(conn_->inTransaction());
    EXPECT_EQ(scalar(*conn_, "SELECT text_value FROM sys_params WHERE name='LOG'").toString(), "OFF");
}

TEST(SchemaSqlite, OpensInWalModeAndNeverCreatesByAccident)
{
    zdbtest::TestDatabase db(Engine::SQLite);
    auto conn = db.connect();
    EXPECT_EQ(scalar(*conn, "PRAGMA journal_mode").toString(), "wal");

    ConnectionSettings missing = db.settings();
    missing.file = db.folder() + "/missing.zdb";
    try {
        Connection::open(missing);
        FAIL() << "opened a missing file";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::NotFound);
    }
    EXPECT_FALSE(QFileInfo::exists(missing.file));
    EXPECT_THROW(Connection::createFile(db.settings()), Error); // exists already

    ConnectionSettings junk = db.settings();
    junk.file = db.folder() + "/junk.zdb";
    QFile f(junk.file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    EXPECT_THROW(Connection::open(junk), Error);
}

TEST(SchemaSqlite, OwnUsersAreCheckedAtLogon)
{
    zdbtest::TestDatabase db(Engine::SQLite);
    {
        auto conn = db.connect(); // no users yet: open to anyone
        const PasswordHash h = hashPassword("секрет");
        conn->statement("INSERT INTO users (name, salt, hash, is_admin) VALUES (?, ?, ?, 1)")
            .run({QStringLiteral("_иван"), h.salt, h.hash});
    }
    ConnectionSettings s = db.settings();
    s.user = "_иван";
    s.password = "неверно";
    try {
        Connection::open(s);
        FAIL() << "wrong password accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::AuthFailed);
    }
    s.user = "_пётр";
    EXPECT_THROW(Connection::open(s), Error);
    s.user = "_иван";
    s.password = "секрет";
    EXPECT_NO_THROW(Connection::open(s));
}

TEST(SchemaServer, WrongPasswordAndBadNamesAreRefused)
{
    if (!zdbtest::postgresAvailable())
        GTEST_SKIP() << "ZEMVIK_TEST_PG is not set";
    ConnectionSettings s = zdbtest::postgresServer();
    s.password += "-wrong";
    try {
        Connection::open(s);
        FAIL() << "wrong password accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::AuthFailed);
    }
    EXPECT_FALSE(isValidDatabaseName("x\"; DROP DATABASE postgres; --"));
    EXPECT_THROW(createServerDatabase(zdbtest::postgresServer(), "bad name"), Error);
    EXPECT_TRUE(isValidDatabaseName("book_2026"));
}
