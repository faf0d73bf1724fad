// The steps of a new operation's save, called one by one in one transaction as a client does,
// with another statement of the same transaction writing the transaction between them: what the
// later steps write follows the row as it stands, not as the earlier step wrote it.

#include "database/registry.h"
#include "database/tests/engine_param.h"

using namespace zdb;

namespace save_steps_test {

int run(Connection& conn, const char* name, QVariantList args)
{
    return zdbtest::callProcedure(conn, name, std::move(args)).returnValue().value_or(0);
}

constexpr double kDay = 46096; // 15.03.2026

// A new done operation of that day; its id.
int newOperation(Connection& conn)
{
    QVariantList args(30);
    args[0] = 0;
    args[1] = kDay;
    args[6] = 2;
    return run(conn, "bp_operation_update", args);
}

// A new off-balance transaction of the operation (dated as it); its id.
int newTransaction(Connection& conn, int op)
{
    QVariantList args(24);
    args[0] = 0;
    args[1] = op;
    args[2] = 0;
    args[3] = 0;
    args[10] = qlonglong(10000);
    return run(conn, "bp_trans_update", args);
}

class SaveStepsTest : public zdbtest::EngineTest {
protected:
    QVariant scalar(const char* sql, int id)
    {
        Statement q = conn_->scriptStatement(QString::fromUtf8(sql));
        q.run({id});
        return q.next() ? q.value(0) : QVariant();
    }
};

TEST_P(SaveStepsTest, LaterStepsFollowWhatAnotherStatementWroteBetween)
{
    struct Case {
        const char* name;
        const char* between; // run on the transaction row between its save and the steps below, if any
        const char* check; // after the analytics row and the closing step: 1 when right
    };
    const Case cases[] = {
        {"nothing", nullptr,
         "SELECT COUNT(*) FROM transactions t JOIN trans_misc m ON m.tr_id = t.tr_id "
         "WHERE t.tr_id = ? AND t.tr_done = 2 AND m.tm_date = 46096"},
        {"date moved", "UPDATE transactions SET tr_date = 46100 WHERE tr_id = ?",
         "SELECT COUNT(*) FROM trans_misc WHERE tr_id = ? AND tm_date = 46100"},
        {"state changed", "UPDATE transactions SET tr_done = 1 WHERE tr_id = ?",
         "SELECT COUNT(*) FROM transactions WHERE tr_id = ? AND tr_done = 2"},
    };
    conn_->execDirect(QStringLiteral(
        "INSERT INTO misc_items (msc_id, msc_type, msc_no, msc_name, msc_guid) VALUES (7, 1, 1, 'M', 'm7'), "
        "(70, -1, 1, 'T', 'm70')"));
    for (const Case& c : cases) {
        ASSERT_TRUE(conn_->begin());
        const int op = newOperation(*conn_);
        const int tr = newTransaction(*conn_, op);
        if (c.between)
            conn_->scriptStatement(QString::fromUtf8(c.between)).run({tr});
        run(*conn_, "bp_trans_misc", {0, tr, 7, 1});
        run(*conn_, "bp_trans_setdone", {op});
        ASSERT_TRUE(conn_->commit());
        EXPECT_EQ(scalar(c.check, tr).toInt(), 1) << c.name;
    }
}

ZDB_BOTH_ENGINES(SaveStepsTest);

} // namespace save_steps_test
