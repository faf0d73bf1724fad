// The report data sets read whole months from the turnover totals and part-months from the
// transactions: for periods that start and end anywhere in a month, at its edges, inside one month
// or across a year, every set gives what the transactions alone give (read so while the open
// transaction holds a change the totals show only from its commit).

#include "database/registry.h"
#include "database/tests/engine_param.h"
#include "database/totals.h"

#include <QStringList>

using namespace zdb;

// Named: the test program compiles many files as one, whose file-local names repeat.
namespace totals_reports_test {
namespace {

constexpr double kNov1 = 45962; // 01.11.2025

class TotalsReportsTest : public zdbtest::EngineTest {
protected:
    void SetUp() override
    {
        zdbtest::EngineTest::SetUp();
        if (IsSkipped())
            return;
        // Chart 100 with 10 and 20 (20 with sub-accounts 21 and 22, 22 with 23), and 30.
        for (const char* sql : {
                 "INSERT INTO accounts (acc_id, acc_type, acc_name, acc_code, acc_guid) VALUES "
                 "(100, -1, 'План', '', 'p'), (10, 0, 'A', '10', 'a10'), (20, 2, 'B', '20', 'a20'), "
                 "(21, 1, 'B1', '20.1', 'a21'), (22, 1, 'B2', '20.2', 'a22'), (23, 1, 'B21', '20.2.1', 'a23'), "
                 "(30, 1, 'C', '30', 'a30')",
                 "INSERT INTO tree_items (elem_type, elem_id, a1, a2, a3, a4, a5, a6, a7, a8) VALUES "
                 "(1, 100, 0,0,0,0,0,0,0,0), (1, 10, 100,0,0,0,0,0,0,0), (1, 20, 100,0,0,0,0,0,0,0), "
                 "(1, 21, 20,100,0,0,0,0,0,0), (1, 22, 20,100,0,0,0,0,0,0), (1, 23, 22,20,100,0,0,0,0,0), "
                 "(1, 30, 100,0,0,0,0,0,0,0)",
                 "INSERT INTO agents (ag_id, ag_name, ag_guid) VALUES (1, 'X', 'g1'), (2, 'Y', 'g2'), (3, 'Z', 'g3')",
                 "INSERT INTO entities (ent_id, ent_name, ent_guid) VALUES (1, 'P', 'e1'), (2, 'Q', 'e2')",
                 "INSERT INTO misc_items (msc_id, msc_type, msc_no, msc_name, msc_guid) VALUES (1, 1, 1, 'M1', 'm1'), "
                 "(2, 1, 2, 'M2', 'm2')",
                 "INSERT INTO currencies (cur_id, cur_short) VALUES (1, 'USD'), (2, 'EUR')",
             })
            conn_->execDirect(QString::fromUtf8(sql));
        // 300 transactions over five months, at any time of day, posted to any account or none on
        // one side, a few not done or deleted, with analytics and currency rows on some.
        const int accounts[] = {10, 20, 21, 22, 23, 30};
        ASSERT_TRUE(conn_->begin());
        for (int i = 1; i <= 300; ++i) {
            const double date = kNov1 + (i * 37 % 150) + (i % 4) * 0.25;
            const int done = i % 29 == 0 ? 1 : i % 31 == 0 ? 102 : 2;
            conn_->statement("INSERT INTO operations (op_id, op_date, op_done) VALUES (?, ?, ?)").run({i, date, done});
            const QVariant debit = i % 17 == 0 ? QVariant() : QVariant(accounts[i % 6]);
            const QVariant credit = i % 13 == 0 ? QVariant() : QVariant(accounts[(i * 5 + 1) % 6]);
            const QVariant agentTo = i % 3 == 0 ? QVariant() : QVariant(1 + i % 3);
            const QVariant agentFrom = i % 5 == 0 ? QVariant(1 + i % 2) : QVariant();
            const QVariant entity = i % 2 == 0 ? QVariant(1 + i / 2 % 2) : QVariant();
            const QVariant qty = i % 7 == 0 ? QVariant() : QVariant(qlonglong(i * 10000));
            conn_
                ->statement("INSERT INTO transactions (tr_id, op_id, tr_list, tr_row, tr_date, tr_done, acc_db, acc_cr, "
                            "tr_sum, tr_qty, ag_to, ag_from, ent_id, tr_hascur) VALUES (?, ?, 0, 0, ?, ?, ?, ?, ?, ?, ?, "
                            "?, ?, ?)")
                .run({i, i, date, done, debit, credit, qlonglong(i * 12345 % 100000 * 100), qty, agentTo, agentFrom,
                      entity, i % 4 == 0 ? 1 : 0});
            if (i % 3 != 1)
                conn_->statement("INSERT INTO trans_misc (tr_id, msc_id, tm_no, tm_date) VALUES (?, ?, 1, ?)")
                    .run({i, 1 + i % 2, date});
            if (i % 4 == 0) {
                conn_
                    ->statement("INSERT INTO trans_curs (tr_id, cur_id, tc_no, tc_sum) VALUES (?, ?, 1, ?), (?, ?, 2, ?)")
                    .run({i, 1 + i % 2, qlonglong(i * 100), i, 1, qlonglong(i * 7)});
            }
        }
        ASSERT_TRUE(conn_->commit());
        totals::rebuild(*conn_);
    }

    // Moves the figures partly into the deltas, as saves not merged yet leave them: some rows
    // wholly, some split between the two tables, and on top deltas that cancel each other.
    void splitIntoDeltas()
    {
        ASSERT_TRUE(conn_->begin());
        for (const char* sql : {
                 "INSERT INTO turnover_deltas SELECT tt_kind, acc_id, tt_key, tt_month, tt_debit, tt_credit, tt_dqty, "
                 "tt_cqty, tt_dcount, tt_ccount FROM turnover_totals WHERE (tt_kind + acc_id + tt_month) % 3 = 0",
                 "DELETE FROM turnover_totals WHERE (tt_kind + acc_id + tt_month) % 3 = 0",
                 "INSERT INTO turnover_deltas SELECT tt_kind, acc_id, tt_key, tt_month, tt_debit - tt_debit / 2, "
                 "tt_credit - tt_credit / 2, tt_dqty - tt_dqty / 2, tt_cqty - tt_cqty / 2, tt_dcount - tt_dcount / 2, "
                 "tt_ccount - tt_ccount / 2 FROM turnover_totals WHERE (tt_kind + acc_id + tt_month) % 3 = 1",
                 "UPDATE turnover_totals SET tt_debit = tt_debit / 2, tt_credit = tt_credit / 2, tt_dqty = tt_dqty / 2, "
                 "tt_cqty = tt_cqty / 2, tt_dcount = tt_dcount / 2, tt_ccount = tt_ccount / 2 "
                 "WHERE (tt_kind + acc_id + tt_month) % 3 = 1",
                 "INSERT INTO turnover_deltas SELECT tt_kind, acc_id, tt_key, tt_month, 500, -300, 7, 0, 1, -1 "
                 "FROM turnover_deltas WHERE tt_kind IN (0, 1, 6)",
                 "INSERT INTO turnover_deltas SELECT tt_kind, acc_id, tt_key, tt_month, -500, 300, -7, 0, -1, 1 "
                 "FROM turnover_deltas WHERE tt_kind IN (0, 1, 6) AND tt_debit = 500 AND tt_dqty = 7",
             })
            conn_->execDirect(QString::fromUtf8(sql));
        ASSERT_TRUE(conn_->commit());
        ASSERT_TRUE(totals::verify(*conn_).isEmpty()) << totals::verify(*conn_).join(u'\n').toStdString();
    }

    // The rows of the procedure's first result, as text.
    QStringList rows(const char* name, const QVariantList& args)
    {
        Call call = zdbtest::callProcedure(*conn_, name, args);
        QStringList out;
        ResultSet& r = call.results().at(0);
        while (r.next()) {
            QStringList row;
            for (int i = 0; i < r.columnCount(); ++i)
                row << r.value(i).toString();
            out << row.join(u'|');
        }
        return out;
    }

    // The same rows read from the transactions alone.
    QStringList rowsFromTransactions(const char* name, const QVariantList& args)
    {
        EXPECT_TRUE(conn_->begin());
        totals::touchTransaction(*conn_, 1);
        EXPECT_FALSE(totals::current(*conn_));
        QStringList out = rows(name, args);
        conn_->rollback();
        return out;
    }
};

TEST_P(TotalsReportsTest, DataSetsGiveWhatTheTransactionsGive)
{
    // (first day, last day) in days after 01.11.2025.
    const std::pair<double, double> periods[] = {
        {30, 60}, // December, whole
        {0, 149}, // the five months
        {10, 95}, // part, whole, part
        {35, 50}, // inside one month
        {30, 30}, // one day, a month's first
        {60, 61}, // across a month's end
        {45, 75}, // across a year's end, parts only
        {-400, -1}, // before anything
        {140, 500}, // past the end
    };
    struct Set {
        const char* name;
        std::function<QVariantList(double, double)> args;
    };
    const Set sets[] = {
        {"bp_rep_balance",
         [](double f, double t) {
             return QVariantList{0, 0, f, t, 0};
         }},
        {"bp_rep_cbalance",
         [](double f, double t) {
             return QVariantList{1, 0, f, t, 0};
         }},
        {"bp_rep_cbalance",
         [](double f, double t) {
             return QVariantList{2, 0, f, t, 0};
         }},
        {"bp_rep_chess",
         [](double f, double t) {
             return QVariantList{0, 0, f, t, 0};
         }},
        {"bp_rep_chess",
         [](double f, double t) {
             return QVariantList{100, 1, f, t, 0};
         }},
        {"bp_rep_sublist", [](double f, double t) { return QVariantList{2, 20, 0, 0, f, t, 0}; }},
        {"bp_rep_sublist", [](double f, double t) { return QVariantList{2, 10, 2, 0, f, t, 0}; }},
        {"bp_rep_sublist", [](double f, double t) { return QVariantList{3, 22, 0, 1, f, t, 0}; }},
        {"bp_rep_sublist", [](double f, double t) { return QVariantList{4, 30, 0, 0, f, t, 0}; }},
        {"bp_account_saldo",
         [](double f, double) {
             return QVariantList{20, 0, f, 0};
         }},
        {"bp_account_saldo",
         [](double, double t) {
             return QVariantList{10, 0, t + 0.5, 0};
         }},
        {"bp_rep_synth4", [](double f, double) { return QVariantList{20, 0, 0, f, 0, 0}; }},
        {"bp_rep_synth4", [](double, double t) { return QVariantList{21, 1, 0, t, 0, 1}; }},
        {"bp_rep_synth4", [](double f, double) { return QVariantList{30, 0, 2, f, 0, 1}; }},
        {"bp_rep_synth4", [](double f, double) { return QVariantList{10, 2, 1, f, 0, 0}; }},
        {"bp_rep_synth4", [](double, double t) { return QVariantList{20, 1, 2, t, 0, 1}; }},
        {"bp_rep_cross",
         [](double f, double t) {
             return QVariantList{f, t, 20, 1, 0};
         }},
        {"bp_rep_cross",
         [](double f, double t) {
             return QVariantList{f, t, 10, 2, 0};
         }},
        {"bp_rep_cross",
         [](double f, double t) {
             return QVariantList{f, t, 23, 1, 0};
         }},
        {"bp_rep_gledger",
         [](double f, double t) {
             return QVariantList{20, 0, f, t, 0};
         }},
        {"bp_rep_gledger",
         [](double f, double t) {
             return QVariantList{30, 1, f, t, 0};
         }},
    };
    // The figures all in the totals, then partly in the deltas not merged yet.
    for (const bool withDeltas : {false, true}) {
        SCOPED_TRACE(withDeltas ? "with deltas" : "totals only");
        if (withDeltas)
            splitIntoDeltas();
        int nonEmpty = 0;
        for (const auto& [from, to] : periods) {
            for (const Set& set : sets) {
                const QVariantList args = set.args(kNov1 + from, kNov1 + to);
                SCOPED_TRACE(testing::Message() << set.name << " from day " << from << " to " << to << ": "
                                                << QVariant(args).toStringList().join(u',').toStdString());
                const QStringList expected = rowsFromTransactions(set.name, args);
                EXPECT_EQ(rows(set.name, args).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
                nonEmpty += !expected.isEmpty() && expected != QStringList{QStringLiteral("0|0")};
            }
        }
        EXPECT_GT(nonEmpty, 90); // the book's figures reach most of the sets
    }
}

ZDB_BOTH_ENGINES(TotalsReportsTest);

} // namespace
} // namespace totals_reports_test
