// The questions that books of millions of transactions ask are answered from indexes: SQLite's
// plan for each reads no table of documents or transactions (nor an index) from end to end.

#include "database/tests/testdb.h"

#include <gtest/gtest.h>

namespace {

const char* const kQuestions[] = {
    // the journal of a month
    "SELECT o.op_id, (SELECT COUNT(*) FROM transactions t WHERE t.op_id = o.op_id) FROM operations o "
    "WHERE o.op_company = 0 AND o.op_date >= 45717 AND o.op_date < 45748 ORDER BY o.op_date",
    // the documents of a folder, template or form in a period
    "SELECT op_id FROM operations WHERE op_folder = 3 AND op_date BETWEEN 45717 AND 45748",
    "SELECT op_id FROM operations WHERE op_template = 3 AND op_date BETWEEN 45717 AND 45748",
    "SELECT op_id FROM operations WHERE op_form = 3 AND op_date BETWEEN 45717 AND 45748",
    // an operation's transactions
    "SELECT * FROM transactions WHERE op_id = 5 ORDER BY tr_list, tr_row",
    // the transactions of an account, agent, entity or analytic in a month
    "SELECT tr_id FROM transactions WHERE acc_db = 7 AND tr_date >= 45717 AND tr_date < 45748 "
    "UNION ALL SELECT tr_id FROM transactions WHERE acc_cr = 7 AND tr_date >= 45717 AND tr_date < 45748",
    "SELECT tr_id FROM transactions WHERE ag_to = 7 AND tr_date >= 45717 AND tr_date < 45748",
    "SELECT tr_id FROM transactions WHERE ag_from = 7 AND tr_date >= 45717 AND tr_date < 45748",
    "SELECT tr_id FROM transactions WHERE ent_id = 7 AND tr_date >= 45717 AND tr_date < 45748",
    "SELECT t.tr_sum FROM trans_misc m JOIN transactions t ON t.tr_id = m.tr_id "
    "WHERE m.msc_id = 7 AND m.tm_date >= 45717 AND m.tm_date < 45748",
    // an account's balance at a date, from the index alone
    "SELECT (SELECT SUM(tr_sum) FROM transactions WHERE acc_db = 7 AND tr_date < 45717 AND tr_done = 2) - "
    "(SELECT SUM(tr_sum) FROM transactions WHERE acc_cr = 7 AND tr_date < 45717 AND tr_done = 2)",
    // the recycle bin of a company
    "SELECT COUNT(*) FROM operations WHERE op_company = 0 AND op_done >= 100",
    // the look-ups of the save and of the recycle bin
    "SELECT op_id FROM operations WHERE op_guid = 'x'",
    "SELECT 1 FROM trans_taxes WHERE tax_id = 3",
    "SELECT 1 FROM trans_params WHERE vn_id = 3",
};

TEST(OperationIndexPlansTest, BookQuestionsReadNoWholeTable)
{
    zdbtest::TestDatabase db(zdb::Engine::SQLite);
    auto conn = db.connect();
    for (const char* question : kQuestions) {
        zdb::Statement plan = conn->scriptStatement(QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromUtf8(question));
        plan.run({});
        QStringList steps;
        while (plan.next())
            steps << plan.value(3).toString();
        for (const QString& step : steps)
            EXPECT_FALSE(step.startsWith(QLatin1String("SCAN ")) && step != QLatin1String("SCAN CONSTANT ROW"))
                << question << "\n"
                << steps.join('\n').toStdString();
    }
}

TEST(OperationIndexPlansTest, BalanceIsReadFromTheAccountIndexAlone)
{
    zdbtest::TestDatabase db(zdb::Engine::SQLite);
    auto conn = db.connect();
    zdb::Statement plan = conn->scriptStatement(QStringLiteral(
        "EXPLAIN QUERY PLAN SELECT SUM(tr_sum) FROM transactions WHERE acc_db = 7 AND tr_date < 45717 AND tr_done = 2"));
    plan.run({});
    ASSERT_TRUE(plan.next());
    EXPECT_TRUE(plan.value(3).toString().contains(QLatin1String("COVERING INDEX transactions_db")))
        << plan.value(3).toString().toStdString();
}

} // namespace
