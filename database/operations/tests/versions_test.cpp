// Two sessions editing one operation: each loads it, changes it whole (header and transactions)
// and saves it, in every order of the four steps. A save of a version another session saved
// since the load is refused; the book always holds one session's operation whole, never a mix.

#include "database/error.h"
#include "database/registry.h"
#include "database/tests/engine_param.h"

#include <QVariantList>
#include <algorithm>

using namespace zdb;

namespace versions_test {

Call run(Connection& conn, const char* name, QVariantList args)
{
    return zdbtest::callProcedure(conn, name, std::move(args));
}

constexpr double kDay = 46096; // 15.03.2026

QVariantList header(int id, qlonglong sum)
{
    QVariantList args(30);
    args[0] = id;
    args[1] = kDay;
    args[2] = sum;
    args[6] = 2;
    return args;
}

// One editor's session: what it loaded, and its save of the operation as the client makes it.
struct Editor {
    std::unique_ptr<Connection> conn;
    std::vector<int> loadedRows;

    void load(int op)
    {
        Call c = run(*conn, "bp_operation_load", {op});
        loadedRows.clear();
        ResultSet& rows = c.results().at(1);
        while (rows.next())
            loadedRows.push_back(int(rows.integer(0)));
    }
    // The rows' sums in ten-thousandths; the header's sum is theirs. Error::Kind of a refusal.
    std::optional<Error::Kind> save(int op, const std::vector<qlonglong>& sums)
    {
        qlonglong total = 0;
        for (qlonglong s : sums)
            total += s;
        if (!conn->begin())
            throw std::runtime_error("no transaction");
        try {
            run(*conn, "bp_operation_update", header(op, total));
            QVariantList gone(7, 0);
            for (size_t i = 0; i < loadedRows.size() && i < 7; ++i)
                gone[int(i)] = loadedRows[i];
            run(*conn, "bp_trans_delete7", gone);
            int row = 0;
            std::vector<int> written; // the client keeps the ids its rows were given
            for (qlonglong s : sums) {
                QVariantList t(24);
                t[0] = 0;
                t[1] = op;
                t[2] = 0;
                t[3] = row++;
                t[10] = s;
                written.push_back(run(*conn, "bp_trans_update", t).returnValue().value_or(0));
            }
            run(*conn, "bp_trans_setdone", {op});
            if (!conn->commit())
                throw std::runtime_error("no commit");
            loadedRows = written;
        } catch (const Error& e) {
            conn->rollback();
            return e.kind();
        }
        return std::nullopt;
    }
};

class OperationVersionsTest : public zdbtest::EngineTest {
protected:
    int newOperation()
    {
        EXPECT_TRUE(conn_->begin());
        const int op = run(*conn_, "bp_operation_update", header(0, 10000)).returnValue().value_or(0);
        QVariantList t(24);
        t[0] = 0;
        t[1] = op;
        t[2] = 0;
        t[3] = 0;
        t[10] = qlonglong(10000);
        run(*conn_, "bp_trans_update", t);
        run(*conn_, "bp_trans_setdone", {op});
        EXPECT_TRUE(conn_->commit());
        return op;
    }
    qlonglong headerSum(int op)
    {
        Statement q = conn_->statement("SELECT op_sum FROM operations WHERE op_id = ?");
        q.run({op});
        return q.next() ? q.integer(0) : -1;
    }
    std::vector<qlonglong> rowSums(int op)
    {
        Statement q = conn_->statement("SELECT tr_sum FROM transactions WHERE op_id = ? ORDER BY tr_sum");
        q.run({op});
        std::vector<qlonglong> out;
        while (q.next())
            out.push_back(q.integer(0));
        return out;
    }
};

TEST_P(OperationVersionsTest, EveryOrderOfTwoEditorsLeavesOneEditorsOperationWhole)
{
    // The steps of editors 0 and 1: 'L' load, 'S' save; each loads before it saves.
    const char* orders[] = {"L0 S0 L1 S1", "L0 L1 S0 S1", "L0 L1 S1 S0", "L1 L0 S0 S1", "L1 L0 S1 S0", "L1 S1 L0 S0"};
    const std::vector<qlonglong> sums[2] = {{1000000, 2000000}, {30000000, 40000000, 50000000}};
    for (const char* order : orders) {
        SCOPED_TRACE(order);
        const int op = newOperation();
        Editor editors[2] = {{db_->connect(), {}}, {db_->connect(), {}}};
        // What the versions say: a save succeeds when no other save landed since its load.
        int version = 0, loadedAt[2] = {-1, -1}, lastSaved = -1;
        bool refused[2] = {false, false};
        const QStringList steps = QString::fromLatin1(order).split(u' ');
        for (const QString& step : steps) {
            const int who = step[1].digitValue();
            Editor& e = editors[who];
            if (step[0] == u'L') {
                e.load(op);
                loadedAt[who] = version;
                continue;
            }
            const bool expected = loadedAt[who] == version;
            const std::optional<Error::Kind> failure = e.save(op, sums[who]);
            EXPECT_EQ(!failure, expected) << "editor " << who;
            if (failure) {
                EXPECT_EQ(*failure, Error::Kind::Stale);
                refused[who] = true;
            } else {
                ++version;
                lastSaved = who;
            }
        }
        ASSERT_GE(lastSaved, 0);
        qlonglong total = 0;
        for (qlonglong s : sums[lastSaved])
            total += s;
        EXPECT_EQ(headerSum(op), total);
        EXPECT_EQ(rowSums(op), sums[lastSaved]);

        // A refused editor loads the operation again and its save goes through.
        for (int who = 0; who < 2; ++who) {
            if (!refused[who])
                continue;
            editors[who].load(op);
            EXPECT_FALSE(editors[who].save(op, sums[who]).has_value());
            EXPECT_EQ(rowSums(op), sums[who]);
        }
    }
}

TEST_P(OperationVersionsTest, AFailedSaveKeepsTheVersionItWasLoadedAt)
{
    const int op = newOperation();
    Editor editor{db_->connect(), {}};
    editor.load(op);
    // The header is saved, then a later step fails: the whole save goes, and so does the
    // version it would have written; the next save of the same copy is not taken for stale.
    ASSERT_TRUE(editor.conn->begin());
    run(*editor.conn, "bp_operation_update", header(op, 20000));
    editor.conn->rollback();
    EXPECT_FALSE(editor.save(op, {20000}).has_value());
    EXPECT_EQ(headerSum(op), 20000);
    // A save after its own save needs no reload.
    EXPECT_FALSE(editor.save(op, {30000}).has_value());
    EXPECT_EQ(rowSums(op), (std::vector<qlonglong>{30000}));
}

ZDB_BOTH_ENGINES(OperationVersionsTest);

} // namespace versions_test
