/*
 * Checks how a book's schema is created, upgraded and verified, and how a book is opened, on
 * SQLite and PostgreSQL. The parameterised cases use the fixture's connection, which holds a
 * current schema, or build a database of their own at an older revision and upgrade that. Two
 * schemas are compared as sorted lists of text, and single values are read back through a small
 * helper. The plain cases at the end cover what belongs to one engine: SQLite's files and own
 * users, PostgreSQL's passwords, database names and ctype. Those for PostgreSQL are skipped when
 * no server is configured.
 */
#include "database/error.h"
#include "database/password.h"
#include "database/schema.h"
#include "database/schema_steps.h"
#include "database/server.h"
#include "database/tests/engine_param.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace zdb;
using zdbtest::EngineTest;

namespace {

// Gives the first column of the first row, or an invalid QVariant both when there is no row and
// when the statement fails. After toInt() or toString() that reads as 0 or an empty string, so
// compare with some other value, as the callers here do; otherwise a broken query would pass.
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

// Tables with their columns' types, and indexes, of the open database; sorted.
QStringList schemaObjects(Connection& conn)
{
    const bool sqlite = conn.dialect().engine() == Engine::SQLite;
    // SQLite keeps the text of each CREATE statement, so there an upgraded table must match a new
    // one to the letter; COALESCE keeps an entry without such text from turning the whole line
    // null. PostgreSQL has no such text: its list has one line per column, per index and per
    // function, the last with its body.
    Statement q = conn.scriptStatement(
        sqlite ? QStringLiteral("SELECT type || ' ' || name || ' ' || COALESCE(sql, '') FROM sqlite_master "
                                "WHERE name NOT LIKE 'sqlite_%' ORDER BY 1")
               : QStringLiteral(
                   "SELECT table_name || '.' || column_name || ' ' || data_type || ' ' || is_nullable "
                   "FROM information_schema.columns WHERE table_schema = current_schema() "
                   "UNION ALL SELECT indexdef FROM pg_indexes WHERE schemaname = current_schema() "
                   "UNION ALL SELECT p.proname || ' ' || p.prosrc FROM pg_proc p "
                   "JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = current_schema() ORDER BY 1"));
    q.run({});
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Rows of a database of the revision, written into the tables that revision has.
void fillRevision(Connection& conn, int revision)
{
    // The conditions add up: revision 3 gets the log entry, the tree item and the agent, but no
    // unit. A row for a table that a later revision brings needs a condition of its own, or the
    // insert fails on the revisions before it.
    conn.execDirect(QStringLiteral("INSERT INTO change_log (at, user_name, memo) VALUES (45000, 'u', 'старый')"));
    if (revision >= 2)
        conn.execDirect("INSERT INTO tree_items (elem_type, elem_id, a1, a2, a3, a4, a5, a6, a7, a8) "
                        "VALUES (2, 1, 0, 0, 0, 0, 0, 0, 0, 0)");
    if (revision >= 3)
        conn.execDirect(QStringLiteral("INSERT INTO agents (ag_id, ag_type, ag_name, ag_guid) VALUES "
                                       "(1, 1, 'Ромашка', '{6F9619FF-8B86-D011-B42D-00C04FC964FF}')"));
    if (revision >= 4)
        conn.execDirect(QStringLiteral("INSERT INTO units (unit_short, unit_guid) VALUES "
                                       "('кг', '{6F9619FF-8B86-D011-B42D-00C04FC964F0}')"));
}

} // namespace

class SchemaTest : public EngineTest {};
ZDB_BOTH_ENGINES(SchemaTest);

TEST_P(SchemaTest, NewDatabaseCarriesTheVersionsAndChecksClean)
{
    // The versions are written out as numbers, so changing either in the schema fails here until
    // this test is changed too.
    EXPECT_EQ(scalar(*conn_, "SELECT num_value FROM sys_params WHERE name='VERSION'").toInt(), 404);
    EXPECT_EQ(scalar(*conn_, "SELECT num_value FROM sys_params WHERE name='VERSION_P'").toInt(), 233);
    EXPECT_EQ(currentRevision(*conn_), latestRevision());
    EXPECT_TRUE(checkSchema(*conn_).isEmpty()) << checkSchema(*conn_).join('\n').toStdString();
    // Creating a schema over an existing one must throw and leave the connection usable, as the
    // upgrade below runs on it.
    EXPECT_THROW(createSchema(*conn_), Error);
    // Nothing to do on a current database, and no copy made.
    const UpgradeReport r = upgradeSchema(*conn_);
    EXPECT_EQ(r.from, r.to);
    EXPECT_TRUE(r.backup.isEmpty());
}

TEST_P(SchemaTest, CaseFoldingCoversCyrillic)
{
    // SQLite's built-in lower() changes ASCII letters only, so this result needs a function that
    // the program supplies.
    EXPECT_EQ(scalar(*conn_, QStringLiteral("SELECT zem_fold('ПРИВЕТ Мир')")).toString(), QStringLiteral("привет мир"));
}

TEST_P(SchemaTest, AnotherSchemaVersionIsRefusedAndLeftAlone)
{
    // Two refusals are tried in turn: a schema version other than the expected one, then a
    // revision newer than this build knows.
    conn_->execDirect("UPDATE sys_params SET num_value = 403 WHERE name = 'VERSION'");
    try {
        upgradeSchema(*conn_);
        // FAIL() returns from the test at once, so the checks after the catch run only when the
        // upgrade threw.
        FAIL() << "upgrade accepted version 403";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::Version);
    }
    EXPECT_EQ(scalar(*conn_, "SELECT num_value FROM sys_params WHERE name='VERSION'").toInt(), 403);
    EXPECT_FALSE(checkSchema(*conn_).isEmpty());

    // The right version is put back first, so that the second refusal can only come from the
    // revision.
    conn_->execDirect("UPDATE sys_params SET num_value = 404 WHERE name = 'VERSION'");
    conn_->execDirect("UPDATE sys_params SET num_value = 9999 WHERE name = 'SCHEMA_REV'");
    const QStringList before = schemaObjects(*conn_);
    try {
        upgradeSchema(*conn_);
        FAIL() << "upgrade accepted a newer revision";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::Version);
    }
    EXPECT_EQ(currentRevision(*conn_), 9999);
    EXPECT_EQ(schemaObjects(*conn_), before);
    // A refusal has to come before the copy that an upgrade of a SQLite book makes, so no .bak
    // file may be left.
    EXPECT_TRUE(QDir(db_->folder()).entryList({QStringLiteral("*.bak")}, QDir::Files).isEmpty());
}

TEST_P(SchemaTest, EveryOlderRevisionUpgradesWithItsDataKept)
{
    const QStringList fresh = schemaObjects(*conn_);
    // Every released revision (numbers may be left out while branches land their own).
    for (const schema::Step& step : schema::steps()) {
        const int revision = step.revision;
        // The newest revision has nothing to upgrade. Stopping here relies on the steps standing
        // in ascending order.
        if (revision == latestRevision())
            break;
        SCOPED_TRACE(revision);
        zdbtest::TestDatabase db(GetParam(), false);
        auto conn = db.connect();
        createSchemaAtRevision(*conn, revision);
        ASSERT_EQ(currentRevision(*conn), revision);
        fillRevision(*conn, revision);

        const UpgradeReport r = upgradeSchema(*conn);
        EXPECT_EQ(r.from, revision);
        EXPECT_EQ(r.to, latestRevision());
        // Only a SQLite upgrade reports a backup; on PostgreSQL the field must stay empty.
        EXPECT_EQ(!r.backup.isEmpty(), GetParam() == Engine::SQLite);
        EXPECT_TRUE(checkSchema(*conn).isEmpty()) << checkSchema(*conn).join('\n').toStdString();
        // The same tables, columns and indexes as a database made new.
        EXPECT_EQ(schemaObjects(*conn), fresh);
        EXPECT_EQ(scalar(*conn, "SELECT memo FROM change_log").toString(), QStringLiteral("старый"));
        // These conditions mirror those of fillRevision: a book of revision 2 has its log entry
        // and tree item read back, but no agent or unit.
        if (revision >= 2) {
            EXPECT_EQ(scalar(*conn, "SELECT count(*) FROM tree_items WHERE elem_type = 2").toInt(), 1);
        }
        if (revision >= 3) {
            EXPECT_EQ(scalar(*conn, "SELECT ag_name FROM agents WHERE ag_id = 1").toString(), QStringLiteral("Ромашка"));
        }
        if (revision >= 4) {
            EXPECT_EQ(scalar(*conn, "SELECT unit_short FROM units").toString(), QStringLiteral("кг"));
        }
    }
}

TEST_P(SchemaTest, AnUpgradeThatFailsHalfWayLeavesTheRevisionItHad)
{
    zdbtest::TestDatabase db(GetParam(), false);
    auto conn = db.connect();
    createSchemaAtRevision(*conn, 3);
    fillRevision(*conn, 3);
    // The name of an index the last step makes, taken: the steps before it succeed, then it fails.
    conn->execDirect("CREATE INDEX tree_items_a8 ON sys_params (num_value)");
    // Taken after the clashing index is made, so the comparison below expects that index to be
    // still there and nothing else to be added.
    const QStringList before = schemaObjects(*conn);
    EXPECT_THROW(upgradeSchema(*conn), Error);
    EXPECT_FALSE(conn->inTransaction());
    // This holds only if all steps share one transaction: with a commit after each step, the
    // revision would have moved past 3 before the last one failed.
    EXPECT_EQ(currentRevision(*conn), 3);
    EXPECT_FALSE(hasTable(*conn, QStringLiteral("currencies")));
    EXPECT_EQ(schemaObjects(*conn), before);
    EXPECT_EQ(scalar(*conn, "SELECT ag_name FROM agents WHERE ag_id = 1").toString(), QStringLiteral("Ромашка"));
}

TEST_P(SchemaTest, TransactionsRefuseNestingAndRollBack)
{
    ASSERT_TRUE(conn_->begin());
    // The refused second begin must leave the first transaction open, since the rollback below
    // still has to undo the update.
    EXPECT_FALSE(conn_->begin());
    conn_->execDirect("UPDATE sys_params SET text_value = 'changed' WHERE name = 'LOG'");
    EXPECT_TRUE(conn_->rollback());
    EXPECT_EQ(scalar(*conn_, "SELECT text_value FROM sys_params WHERE name='LOG'").toString(), "OFF");
    {
        // The inner block ends the guard's life before the checks; inside it the transaction would
        // still be open.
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
    // SQLite by default creates a file that is missing when it is opened, so a mistyped path would
    // otherwise leave an empty book behind.
    EXPECT_FALSE(QFileInfo::exists(missing.file));
    EXPECT_THROW(Connection::createFile(db.settings()), Error); // exists already

    ConnectionSettings junk = db.settings();
    junk.file = db.folder() + "/junk.zdb";
    QFile f(junk.file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // SQLite reads a file's header on first use, not when opening it, so refusing this one at open
    // takes a read of the database.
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
    // Now that the book has a user, each opening has to give a known name and its password: a
    // wrong password and an unknown name are refused, the right pair is let in.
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
    // The suffix makes any configured password wrong. The server must ask for passwords: one that
    // trusts its connections would let this through.
    s.password += "-wrong";
    try {
        Connection::open(s);
        FAIL() << "wrong password accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::AuthFailed);
    }
    // A database name cannot be a bound parameter in CREATE DATABASE, so a quote in it could end
    // the identifier and start another statement.
    EXPECT_FALSE(isValidDatabaseName("x\"; DROP DATABASE postgres; --"));
    EXPECT_THROW(createServerDatabase(zdbtest::postgresServer(), "bad name"), Error);
    EXPECT_TRUE(isValidDatabaseName("book_2026"));
}

TEST(SchemaServer, CyrillicFoldsInADatabaseWhoseCtypeIsC)
{
    if (!zdbtest::postgresAvailable())
        GTEST_SKIP() << "ZEMVIK_TEST_PG is not set";
    const ConnectionSettings server = zdbtest::postgresServer();
    const QString name = QStringLiteral("zt_ctype_c_%1").arg(::getpid());
    auto admin = Connection::open(server);
    admin->execDirect(QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(name));
    // PostgreSQL accepts a locale that differs from the template's only when copying template0.
    admin->execDirect(QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE template0 ENCODING 'UTF8' "
                                     "LC_COLLATE 'C' LC_CTYPE 'C'")
                          .arg(name));
    {
        ConnectionSettings s = server;
        s.database = name;
        auto conn = Connection::open(s);
        // Confirms the set-up: under ctype C, lower() leaves Cyrillic as it is, so the folding
        // checked below cannot come from the locale.
        EXPECT_EQ(scalar(*conn, QStringLiteral("SELECT lower('ЁЖИК')")).toString(), QStringLiteral("ЁЖИК"));
        // A database of an older revision cannot fold there: check says so, the upgrade mends it.
        createSchemaAtRevision(*conn, 4);
        const QStringList problems = checkSchema(*conn);
        EXPECT_TRUE(problems.join('\n').contains(QStringLiteral("does not fold"))) << problems.join('\n').toStdString();
        upgradeSchema(*conn);
        EXPECT_EQ(scalar(*conn, QStringLiteral("SELECT zem_fold('ЁЖИК Мир')")).toString(), QStringLiteral("ёжик мир"));
        EXPECT_TRUE(checkSchema(*conn).isEmpty()) << checkSchema(*conn).join('\n').toStdString();
        // Names told apart by case only are one name to the procedures.
        conn->execDirect(QStringLiteral("INSERT INTO agents (ag_type, ag_name, ag_guid) VALUES "
                                        "(1, 'ЁЖИК', '{6F9619FF-8B86-D011-B42D-00C04FC964FF}')"));
        EXPECT_EQ(scalar(*conn, QStringLiteral("SELECT count(*) FROM agents WHERE zem_fold(ag_name) = zem_fold('ёжик')"))
                      .toInt(),
                  1);
    }
    // The block above has closed its connection by now; PostgreSQL refuses to drop a database that
    // still has sessions.
    admin->execDirect(QStringLiteral("DROP DATABASE \"%1\"").arg(name));
}
