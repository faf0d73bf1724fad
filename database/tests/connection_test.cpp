// The connection on both engines: values bound and read back in their own types, failures of a
// statement and of a commit, durability settings, and values that never reach the server's text.

#include "database/error.h"
#include "database/tests/engine_param.h"

#include <QFile>
#include <QRandomGenerator>

using namespace zdb;
using zdbtest::EngineTest;

class ConnectionTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (!conn_)
            return;
        conn_->execDirect(
            conn_->dialect().ddl("CREATE TABLE probe (k INTEGER, i INTEGER, b {BIG}, r {REAL}, t TEXT, y {BLOB})"));
    }
};
ZDB_BOTH_ENGINES(ConnectionTest);

TEST_P(ConnectionTest, ValuesComeBackAsTheyWereBound)
{
    const QByteArray bytes("\0\x01\xff\x7f", 4);
    struct Case {
        QVariant i, b, r, t, y;
    };
    const Case cases[] = {
        {7, qlonglong(9007199254740993LL), 46000.25, QStringLiteral("Ёжик «в тумане»"), bytes},
        {-2147483647 - 1, qlonglong(-1), -0.5, QStringLiteral("it's ? $1 -- no"), QByteArray("")},
        {0, qlonglong(0), 0.0, QStringLiteral(""), QByteArray("x")},
        // A null text and null bytes are NULL, as a null QVariant is.
        {QVariant(), QVariant(), QVariant(), QString(), QByteArray()},
    };
    int k = 0;
    for (const Case& c : cases)
        conn_->statement("INSERT INTO probe (k, i, b, r, t, y) VALUES (?, ?, ?, ?, ?, ?)")
            .run({k++, c.i, c.b, c.r, c.t, c.y});
    Statement q = conn_->statement("SELECT i, b, r, t, y FROM probe ORDER BY k");
    q.run({});
    for (const Case& c : cases) {
        ASSERT_TRUE(q.next());
        SCOPED_TRACE(c.t.toString().toStdString());
        const bool null = c.i.isNull();
        for (int col = 0; col < 5; ++col)
            EXPECT_EQ(q.isNull(col), null) << col;
        if (null)
            continue;
        EXPECT_EQ(q.integer(0), c.i.toLongLong());
        EXPECT_EQ(q.value(0).toLongLong(), c.i.toLongLong());
        EXPECT_EQ(q.integer(1), c.b.toLongLong());
        EXPECT_EQ(q.value(1).toLongLong(), c.b.toLongLong());
        EXPECT_DOUBLE_EQ(q.real(2), c.r.toDouble());
        EXPECT_EQ(q.text(3), c.t.toString());
        EXPECT_EQ(q.value(3).toString(), c.t.toString());
        EXPECT_FALSE(q.value(3).isNull()); // an empty text is not NULL
        EXPECT_EQ(q.value(4).toByteArray(), c.y.toByteArray());
    }
    EXPECT_FALSE(q.next());
    EXPECT_FALSE(q.next());
}

TEST_P(ConnectionTest, ValuesMeetColumnsAndFunctionsOfOtherTypes)
{
    // As literals would: an integer into a double column, a double into an integer column's
    // comparison, a text that the statement's context types.
    conn_->statement("INSERT INTO probe (k, r, t) VALUES (?, ?, ?)").run({1, 46000, QStringLiteral("5")});
    Statement q = conn_->statement("SELECT k + ?, r + ?, length(t) FROM probe WHERE r = ? AND k < ?");
    q.run({1, 0.25, 46000, 1.5});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), 2);
    EXPECT_DOUBLE_EQ(q.real(1), 46000.25);
    EXPECT_EQ(q.integer(2), 1);
    EXPECT_EQ(q.columnCount(), 3);
}

TEST_P(ConnectionTest, AStatementReadsAgainAndAWriteCountsItsRows)
{
    for (int k = 0; k < 3; ++k)
        conn_->statement("INSERT INTO probe (k) VALUES (?)").run({k});
    Statement up = conn_->statement("UPDATE probe SET i = ? WHERE k >= ?");
    EXPECT_EQ(up.run({5, 1}).rowsAffected(), 2);
    EXPECT_EQ(up.run({5, 9}).rowsAffected(), 0);
    Statement q = conn_->statement("SELECT count(*) FROM probe WHERE i = ?");
    for (int round = 0; round < 2; ++round) {
        q.run({5});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.integer(0), 2);
        EXPECT_EQ(q.columnName(0).isEmpty(), false);
    }
    // Two leases of one text at once: two statements, each with its own rows.
    Statement a = conn_->statement("SELECT k FROM probe WHERE k >= ? ORDER BY k");
    Statement b = conn_->statement("SELECT k FROM probe WHERE k >= ? ORDER BY k");
    a.run({0});
    b.run({2});
    ASSERT_TRUE(a.next());
    ASSERT_TRUE(b.next());
    EXPECT_EQ(a.integer(0), 0);
    EXPECT_EQ(b.integer(0), 2);
}

TEST_P(ConnectionTest, AnInsertGivesTheIdOfItsOwnRowOrFails)
{
    conn_->execDirect(conn_->dialect().ddl("CREATE TABLE numbered (id {ID}, k INTEGER NOT NULL)"));
    static const InsertSql kInsert = ZDB_INSERT_ID("INSERT INTO numbered (k) VALUES (?)", "id");
    // The statement leaves the id the engine gave the row it inserted itself, not that of the
    // last insert of the connection.
    static const InsertSql kCopy = ZDB_INSERT_ID("INSERT INTO numbered (k) SELECT k FROM probe WHERE k = ?", "id");
    const qint64 first = conn_->insertRow(kInsert, {10});
    conn_->statement("INSERT INTO probe (k) VALUES (?)").run({4});
    const qint64 second = conn_->insertRow(kInsert, {11});
    EXPECT_GT(first, 0);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(conn_->insertRow(kCopy, {4}), second + 1);
    // No row inserted, or a row refused: an error, never an id of an earlier row.
    EXPECT_THROW(conn_->insertRow(kCopy, {5}), Error);
    EXPECT_THROW(conn_->insertRow(kInsert, {QVariant()}), Error);
    Statement q = conn_->statement("SELECT id FROM numbered WHERE k = ?");
    q.run({11});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), second);
}

TEST_P(ConnectionTest, FailuresAreThrownWithTheEnginesTextAndACommitThatFailedSaysSo)
{
    EXPECT_THROW(conn_->statement("SELECT nothing FROM probe").run({}), Error);
    EXPECT_THROW(conn_->statement("INSERT INTO probe (k) VALUES (?)").run({1, 2}), Error);
    conn_->execDirect("CREATE UNIQUE INDEX probe_k ON probe (k)");
    ASSERT_TRUE(conn_->begin());
    conn_->statement("INSERT INTO probe (k) VALUES (?)").run({1});
    try {
        conn_->statement("INSERT INTO probe (k) VALUES (?)").run({1});
        FAIL() << "a duplicate was stored";
    } catch (const Error& e) {
        EXPECT_FALSE(e.text().isEmpty());
    }
    // PostgreSQL has given the transaction up; SQLite keeps the first row. Either way the commit
    // reports what happened to the work.
    const bool committed = conn_->commit();
    EXPECT_EQ(committed, GetParam() == Engine::SQLite);
    if (!committed)
        conn_->rollback();
    Statement q = conn_->statement("SELECT count(*) FROM probe");
    q.run({});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), committed ? 1 : 0);
}

TEST_P(ConnectionTest, AScriptStatementStreamsItsRows)
{
    for (int k = 0; k < 3; ++k)
        conn_->statement("INSERT INTO probe (k, t) VALUES (?, ?)").run({k, QStringLiteral("r%1").arg(k)});
    Statement q = conn_->scriptStatement(QStringLiteral("SELECT k, t FROM probe WHERE k <> ? ORDER BY k"));
    q.run({1});
    EXPECT_EQ(q.columnCount(), 2);
    EXPECT_EQ(q.columnName(1), QStringLiteral("t"));
    QStringList seen;
    while (q.next())
        seen << q.text(1);
    EXPECT_EQ(seen, QStringList({"r0", "r2"}));
}

TEST(ConnectionSqlite, SingleFileBooksSyncEachCommitOfTheirLog)
{
    zdbtest::TestDatabase db(Engine::SQLite);
    auto conn = db.connect();
    Statement q = conn->statement("SELECT (SELECT journal_mode FROM pragma_journal_mode), "
                                  "(SELECT synchronous FROM pragma_synchronous)");
    q.run({});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), QStringLiteral("wal"));
    EXPECT_EQ(q.integer(1), 2); // FULL
}

// The server's log, where the environment names it (the tests' server writes one).
QString serverLog()
{
    QFile f(qEnvironmentVariable("ZEMVIK_TEST_PG_LOG"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

TEST(ConnectionPostgres, BoundValuesNeverBecomeStatementText)
{
    if (!zdbtest::postgresAvailable() || qEnvironmentVariableIsEmpty("ZEMVIK_TEST_PG_LOG"))
        GTEST_SKIP() << "needs ZEMVIK_TEST_PG and the server's log in ZEMVIK_TEST_PG_LOG";
    zdbtest::TestDatabase db(Engine::PostgreSQL, false);
    auto conn = db.connect();
    // Every statement logged, but no parameter values: whatever is left of a value is in the text.
    conn->execDirect("SET log_statement = 'all'");
    conn->execDirect("SET log_parameter_max_length = 0");
    const QString secret = QStringLiteral("LeakMe-%1").arg(QRandomGenerator::global()->generate());
    Statement q = conn->statement("SELECT length(?) AS zem_log_probe");
    q.run({secret});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), secret.size());
    const QString log = serverLog();
    EXPECT_TRUE(log.contains(QStringLiteral("zem_log_probe"))) << "the statement was not logged";
    EXPECT_FALSE(log.contains(secret));
}

TEST(ConnectionPostgres, ALongTransactionRefreshesTheStatisticsOfWhatItAdds)
{
    if (!zdbtest::postgresAvailable())
        GTEST_SKIP() << "needs ZEMVIK_TEST_PG";
    zdbtest::TestDatabase db(Engine::PostgreSQL, false);
    auto conn = db.connect();
    conn->execDirect("CREATE TABLE zem_growth (id INTEGER PRIMARY KEY, v INTEGER)");
    conn->execDirect("ANALYZE zem_growth"); // the statistics of an empty table, as a new book has them
    ASSERT_TRUE(conn->begin());
    Statement insert = conn->statement("INSERT INTO zem_growth (id, v) VALUES (?, ?)");
    for (int i = 1; i <= Connection::kFirstGrowthRefresh; ++i) {
        insert.run({i, i});
        conn->noteGrowth("zem_growth");
    }
    // Within the transaction, before any commit, the planner knows the rows and looks up by key.
    Statement stats = conn->statement("SELECT reltuples FROM pg_class WHERE relname = 'zem_growth'");
    stats.run({});
    ASSERT_TRUE(stats.next());
    EXPECT_GE(stats.real(0), double(Connection::kFirstGrowthRefresh));
    Statement plan = conn->scriptStatement("EXPLAIN SELECT v FROM zem_growth WHERE id = 500");
    plan.run({});
    ASSERT_TRUE(plan.next());
    EXPECT_TRUE(plan.text(0).contains(QLatin1String("Index"))) << plan.text(0).toStdString();
    EXPECT_TRUE(conn->rollback());
}
