// The journal of one period is read from indexes on both engines: the plans of its statements
// name an index for every table they read and scan none of the book's large tables whole.

#include "database/journal/procedures.h"
#include "database/schema.h"
#include "database/tests/engine_param.h"

#include <QStringList>
#include <algorithm>

using namespace zdb;

class JournalPlanTest : public zdbtest::EngineTest {
protected:
    // A book of some years: 3,000 documents of three transactions over twenty accounts, with the
    // engines' statistics, so that each engine plans as it would for a real book.
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        conn_->execDirect(
            QStringLiteral("WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) "
                           "INSERT INTO accounts (acc_name, acc_code, acc_guid) SELECT 'A', 'A', 'G' || i FROM n"));
        conn_->execDirect(QStringLiteral(
            "WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
            "INSERT INTO operations (op_company, op_date, op_done) SELECT 0, 43000 + i * 0.6, 2 FROM n"));
        for (int row = 0; row < 3; ++row)
            conn_->execDirect(
                QStringLiteral(
                    "INSERT INTO transactions (op_id, tr_list, tr_row, tr_date, tr_done, acc_db, acc_cr, tr_sum) "
                    "SELECT op_id, 0, %1, op_date, 2, 1 + op_id % 20, 1 + (op_id + 7) % 20, 100 FROM operations")
                    .arg(row));
        conn_->execDirect(QStringLiteral("ANALYZE"));
    }

    // The engine's plan of the statement, one line per step.
    QStringList plan(Sql sql, const QVariantList& args)
    {
        const bool pg = GetParam() == Engine::PostgreSQL;
        if (pg) // no index may be passed over because the table is small
            conn_->execDirect(QStringLiteral("SET enable_seqscan = off"));
        Statement q = conn_->scriptStatement((pg ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN "))
                                             + QString::fromUtf8(sql.text));
        q.run(args);
        QStringList lines;
        while (q.next())
            lines << q.value(pg ? 0 : 3).toString();
        return lines;
    }
};
ZDB_BOTH_ENGINES(JournalPlanTest);

TEST_P(JournalPlanTest, TheJournalOfAPeriodComesFromIndexes)
{
    const QVariantList period{0, 43500.0, 43531.0}; // company, from, to: a month inside the book
    const QVariantList byTrans{43500.0, 43531.0}; // from, to: the documents come after, by id
    QVariantList accountIds;
    for (int i = 0; i < 9; ++i)
        accountIds << 5;
    struct Case {
        const char* what;
        Sql sql;
        QVariantList args;
        QStringList anyOf; // the plan reads at least one of these indexes
    };
    const Case cases[] = {
        {"the book by the documents' dates", journalStatement(false, false), period, {"operations_date"}},
        {"an account by the documents' dates", journalStatement(false, true), accountIds + period, {"operations_date"}},
        {"the book by the transactions' dates", journalStatement(true, false), byTrans, {"transactions_date"}},
        {"an account by the transactions' dates",
         journalStatement(true, true),
         accountIds + byTrans,
         {"transactions_date", "transactions_db"}},
        // The document list by the documents' dates (by the transactions' dates it reads the
        // journal's documents by id): company, from, to, all documents, state, state.
        {"the list by the documents' dates",
         docListStatement(false, false),
         period + QVariantList{1, 0, 0},
         {"operations_date"}},
        {"an account's list by the documents' dates",
         docListStatement(false, true),
         accountIds + period + QVariantList{1, 0, 0},
         {"operations_date"}},
        // The documents linked to one, of every date: operation, company, all documents, state, state.
        {"the documents linked to one", docLinkedStatement(), QVariantList{5, 0, 1, 0, 0}, {"operations_link"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList lines = plan(c.sql, c.args);
        const QString text = lines.join('\n');
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(std::any_of(c.anyOf.begin(), c.anyOf.end(), [&](const QString& i) { return text.contains(i); }));
        for (const QString& table : {QStringLiteral("operations"), QStringLiteral("transactions")}) {
            // SQLite names a whole scan "SCAN <alias>", PostgreSQL "Seq Scan on <table>".
            EXPECT_FALSE(text.contains("Seq Scan on " + table));
        }
        for (const QString& line : lines)
            EXPECT_FALSE(line.startsWith(QStringLiteral("SCAN o")) || line.startsWith(QStringLiteral("SCAN t"))
                         || line.startsWith(QStringLiteral("SCAN c")))
                << line.toStdString();
    }
}
