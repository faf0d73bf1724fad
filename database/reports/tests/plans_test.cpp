// The report data sets read a book of millions of transactions by its account indexes: SQLite's
// plan of each of their statements scans no table or index from end to end, and the sums read
// the covering account indexes without touching the transactions' rows.

#include "database/reports/ledger.h"
#include "database/tests/testdb.h"

#include <gtest/gtest.h>

TEST(ReportPlansTest, TheDataSetsReadTransactionsByAccountIndexRanges)
{
    zdbtest::TestDatabase db(zdb::Engine::SQLite);
    auto conn = db.connect();
    const struct {
        const char* sql;
        bool indexOnly; // the sums need nothing but the index's columns
    } kStatements[] = {
        {zdb::reports::sql::kTurnovers, true},      {zdb::reports::sql::kBalanceBefore, true},
        {zdb::reports::sql::kPairs, false},         {zdb::reports::sql::kDebitSide, false},
        {zdb::reports::sql::kCreditSide, false},    {zdb::reports::sql::kHistoryDebit, false},
        {zdb::reports::sql::kHistoryCredit, false}, {zdb::reports::sql::kPeriodDebit, false},
        {zdb::reports::sql::kPeriodCredit, false},
    };
    for (const auto& s : kStatements) {
        zdb::Statement plan = conn->scriptStatement(QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromUtf8(s.sql));
        // Placeholders are bound as NULL: the plan does not depend on the values.
        QVariantList nulls(QString::fromUtf8(s.sql).count(QLatin1Char('?')));
        plan.run(nulls);
        QStringList steps;
        while (plan.next())
            steps << plan.value(3).toString();
        const QString all = steps.join(QLatin1Char('\n'));
        for (const QString& step : steps) {
            if (step.contains(QLatin1String("transactions"))) {
                EXPECT_TRUE(step.startsWith(QLatin1String("SEARCH ")) && step.contains(QLatin1String("(acc_")))
                    << all.toStdString();
            }
            EXPECT_FALSE(step.startsWith(QLatin1String("SCAN ")) && step.contains(QLatin1String("transactions")))
                << all.toStdString();
        }
        if (s.indexOnly) {
            EXPECT_TRUE(all.contains(QLatin1String("COVERING INDEX transactions_"))) << all.toStdString();
        }
    }
}

// The tax statements find their rows by the report's links or by the period's dates, the totals'
// by their key: no table but the totals' deltas is read from end to end, and the whole-book tax
// list looks at a transaction's links by its key.
TEST(ReportPlansTest, TheTaxAndTotalsStatementsReadByTheirKeys)
{
    zdbtest::TestDatabase db(zdb::Engine::SQLite);
    auto conn = db.connect();
    const struct {
        const char* sql;
        const char* mustUse;
    } kStatements[] = {
        {zdb::reports::sql::kTaxCells, "INDEX trans_taxes_tax"},
        {zdb::reports::sql::kTaxLinked, "INDEX transactions_date"},
        // The turnover totals, by the leading columns of their key.
        {zdb::reports::sql::kTotalsOfAccounts, "SEARCH turnover_totals USING PRIMARY KEY"},
        {zdb::reports::sql::kTotalsOfPairs, "SEARCH turnover_totals USING PRIMARY KEY"},
        {zdb::reports::sql::kTotalsByKey, "SEARCH turnover_totals USING PRIMARY KEY"},
        {zdb::reports::sql::kTotalsBalance, "SEARCH turnover_totals USING PRIMARY KEY"},
        {zdb::reports::sql::kTotalsByKeyAndMonth, "SEARCH turnover_totals USING PRIMARY KEY"},
        {zdb::reports::sql::kTotalsOfCurrency, "SEARCH turnover_totals USING PRIMARY KEY"},
    };
    for (const auto& s : kStatements) {
        zdb::Statement plan = conn->scriptStatement(QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromUtf8(s.sql));
        plan.run(QVariantList(QString::fromUtf8(s.sql).count(QLatin1Char('?'))));
        QStringList steps;
        while (plan.next())
            steps << plan.value(3).toString();
        const QString all = steps.join(QLatin1Char('\n'));
        EXPECT_TRUE(all.contains(QLatin1String(s.mustUse))) << all.toStdString();
        // Only the deltas not merged yet are read whole (they stay few: totals::kMergeBound), the
        // mark's one row, and the rows under the view once as the reader sums them; the
        // transactions past the mark by their number.
        for (const QString& step : steps)
            if (step != QLatin1String("SCAN turnover_deltas") && step != QLatin1String("SCAN turnover_mark")
                && step != QLatin1String("SCAN tt")) {
                EXPECT_FALSE(step.startsWith(QLatin1String("SCAN "))) << all.toStdString();
            }
    }
}
