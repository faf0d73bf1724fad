// The data sets of the standard reports that take a request record: the trial balance (in the
// book's money and in a currency), the chess sheet, the cross table of an account by its
// analytics and the analysis of one account (by day or month, by corresponding account, and its
// balance at a date). The common definitions (done transactions only, whole days, sub-accounts
// inside their accounts) are in ledger.h. The own company's id that every set receives is not
// used: a book keeps one company's ledger, and its transactions carry no company.

#include "database/error.h"
#include "database/reports/ledger.h"
#include "database/reports/procedures.h"
#include "database/totals.h"

#include <QDate>
#include <algorithm>
#include <functional>
#include <map>
#include <tuple>

namespace zdb {

namespace procs_datasets {

using reports::AccountTree;
using reports::money;
using reports::Period;
using reports::Turnovers;

// The rows of a trial balance from the accounts' own turnovers, depth-first by code. A row:
// account, level (1 for a top-level account), 1 when the row sums sub-accounts, the balance
// kind, then the opening debit and credit balances, the debit and credit turnovers and the
// closing debit and credit balances. An account without sub-accounts shows its balances net (on
// one side); an account with sub-accounts shows the sums of its sub-accounts' columns (its own
// transactions counting as one more sub-account), so that each side of its balance is what its
// sub-accounts hold on that side. The top-level rows of a chart add up to a balance whose debit
// columns equal its credit columns. Accounts without any figure in the period are left out, and
// the off-balance accounts come last.
std::vector<QVariantList> balanceRows(const AccountTree& tree, const QHash<int, Turnovers>& own, int chart)
{
    struct Figures {
        qint64 v[6] = {};
        bool any = false;
        void add(const Figures& o)
        {
            for (int i = 0; i < 6; ++i)
                v[i] += o.v[i];
            any = any || o.any;
        }
    };
    auto netOf = [](const Turnovers& t) {
        Figures f;
        const qint64 opening = t.debitBefore - t.creditBefore;
        const qint64 closing = opening + t.debit - t.credit;
        f.v[0] = std::max<qint64>(opening, 0);
        f.v[1] = std::max<qint64>(-opening, 0);
        f.v[2] = t.debit;
        f.v[3] = t.credit;
        f.v[4] = std::max<qint64>(closing, 0);
        f.v[5] = std::max<qint64>(-closing, 0);
        // Turnovers before the period that net to nothing leave the period without a figure.
        f.any = std::any_of(std::begin(f.v), std::end(f.v), [](qint64 v) { return v != 0; });
        return f;
    };
    std::vector<QVariantList> rows;
    // Depth-first: a row is placed before its sub-accounts and filled when they are summed.
    std::function<Figures(int)> visit = [&](int id) {
        const AccountTree::Account* a = tree.find(id);
        const std::size_t at = rows.size();
        rows.emplace_back();
        Figures sum = netOf(own.value(id));
        for (int child : a->children)
            sum.add(visit(child));
        if (!sum.any) {
            rows.resize(at);
            return sum;
        }
        QVariantList& row = rows[at];
        row << id << a->level << int(!a->children.empty()) << a->balanceKind;
        for (qint64 v : sum.v)
            row << money(v);
        return sum;
    };
    // The off-balance accounts after the balance's own, as the chart's sections run.
    constexpr int kOffBalance = 3;
    for (const bool offBalance : {false, true})
        for (int root : tree.roots())
            if (tree.inChart(root, chart) && (tree.find(root)->balanceKind == kOffBalance) == offBalance)
                visit(root);
    return rows;
}

std::vector<ColumnKind> balanceKinds()
{
    std::vector<ColumnKind> kinds(4, ColumnKind::Value);
    kinds.resize(10, ColumnKind::Money);
    return kinds;
}

// (chart or 0 for every chart, mode, first day, last day, company). The trial balance of the
// period in the book's money.
void bp_rep_balance(Call& c)
{
    const AccountTree tree(c.conn());
    const Period period = reports::periodOf(c.arg(2).toDouble(), c.arg(3).toDouble());
    c.addResult(ResultSet(balanceRows(tree, reports::accountTurnovers(c.conn(), period), c.argInt(0)), balanceKinds()));
}

// (currency, mode, first day, last day, company). The trial balance of the transactions that
// carry the currency, in that currency (a transaction's first currency row of it), for every
// chart.
void bp_rep_cbalance(Call& c)
{
    const AccountTree tree(c.conn());
    const Period period = reports::periodOf(c.arg(2).toDouble(), c.arg(3).toDouble());
    const int currency = c.argInt(0);
    QHash<int, Turnovers> own;
    const reports::Stretch before = reports::stretchBefore(c.conn(), period.from);
    const reports::Stretch within = reports::stretchOf(c.conn(), period);
    for (const reports::Stretch* s : {&before, &within}) {
        const bool isBefore = s == &before;
        if (s->hasMonths()) {
            Statement q = c.conn().statement(reports::sql::kTotalsOfCurrency);
            q.run({currency, s->firstMonth, s->endMonth});
            while (q.next()) {
                Turnovers& t = own[int(q.integer(0))];
                (isBefore ? t.debitBefore : t.debit) += q.integer(1);
                (isBefore ? t.creditBefore : t.credit) += q.integer(2);
            }
        }
        for (const Period& part : s->parts) {
            Statement q = c.conn().statement(
                "SELECT t.acc_db, t.acc_cr, tc.tc_sum FROM trans_curs tc "
                "JOIN transactions t ON t.tr_id = tc.tr_id "
                "WHERE tc.cur_id = ? AND t.tr_date >= ? AND t.tr_date < ? AND t.tr_done = 2 "
                "AND tc.tc_no = (SELECT MIN(x.tc_no) FROM trans_curs x WHERE x.tr_id = tc.tr_id AND x.cur_id = tc.cur_id)");
            q.run({currency, part.from, part.to});
            while (q.next()) {
                const qint64 sum = q.integer(2);
                if (!q.isNull(0))
                    (isBefore ? own[int(q.integer(0))].debitBefore : own[int(q.integer(0))].debit) += sum;
                if (!q.isNull(1))
                    (isBefore ? own[int(q.integer(1))].creditBefore : own[int(q.integer(1))].credit) += sum;
            }
        }
    }
    c.addResult(ResultSet(balanceRows(tree, own, 0), balanceKinds()));
}

// (chart or 0, 1 to show top-level accounts only, first day, last day, company). The chess
// sheet: the period's turnover of each pair of debit and credit accounts that has one, by the
// debit account's code and then the credit account's; with the second argument 1 each
// sub-account counts as its top-level account. A transaction with one side only is left out.
void bp_rep_chess(Call& c)
{
    const AccountTree tree(c.conn());
    const int chart = c.argInt(0);
    const bool rollUp = c.argInt(1) == 1;
    const Period period = reports::periodOf(c.arg(2).toDouble(), c.arg(3).toDouble());
    auto key = [&](int id) { return rollUp ? tree.top(id) : id; };
    auto code = [&](int id) { return tree.find(id) ? tree.find(id)->code : QString(); };
    std::map<std::tuple<QString, int, QString, int>, qint64> pairs;
    auto add = [&](int debit, int credit, qint64 sum) {
        const int db = key(debit);
        const int cr = key(credit);
        if (tree.inChart(db, chart) || tree.inChart(cr, chart))
            pairs[{code(db), db, code(cr), cr}] += sum;
    };
    const reports::Stretch stretch = reports::stretchOf(c.conn(), period);
    if (stretch.hasMonths()) {
        Statement q = c.conn().statement(reports::sql::kTotalsOfPairs);
        q.run({stretch.firstMonth, stretch.endMonth});
        while (q.next())
            if (tree.find(int(q.integer(0))))
                add(int(q.integer(0)), int(q.integer(1)), q.integer(2));
    }
    Statement q = c.conn().statement(reports::sql::kPairs);
    for (const Period& part : stretch.parts) {
        for (int account : tree.all()) {
            q.run({account, part.from, part.to});
            while (q.next())
                add(account, int(q.integer(0)), q.integer(1));
        }
    }
    std::vector<QVariantList> rows;
    for (const auto& [k, sum] : pairs)
        if (sum != 0)
            rows.push_back({std::get<1>(k), std::get<3>(k), money(sum)});
    c.addResult(ResultSet(std::move(rows), {ColumnKind::Value, ColumnKind::Value, ColumnKind::Money}));
}

// The done transactions of the account's subtree in the period, one index range per account
// and side: (side 1 debit / 2 credit, posted account, corresponding account, date, sum, agent,
// entity), the agent being the one on the account's side.
template <class OnRow>
void accountTransactions(Connection& conn, const AccountTree& tree, int account, const Period& period, OnRow&& onRow)
{
    Statement debit = conn.statement(reports::sql::kDebitSide);
    Statement credit = conn.statement(reports::sql::kCreditSide);
    for (int id : tree.subtree(account)) {
        int side = 1;
        for (Statement* q : {&debit, &credit}) {
            q->run({id, period.from, period.to});
            while (q->next())
                onRow(side, int(q->integer(0)), int(q->integer(1)), q->real(2), q->integer(3), int(q->integer(4)),
                      int(q->integer(5)));
            ++side;
        }
    }
}

// (first day, last day, account, analytic kind 1 agent / 2 entity, company). The cross table of
// the account (with its sub-accounts) by the analytic: per analytic element and corresponding
// account, the debit and credit turnovers of the period, whole months read from the totals.
// Columns: analytic id (0 for transactions without one), corresponding account, the analytic's
// element kind (2 agent, 3 entity), debit turnover, credit turnover, the analytic's name, the
// corresponding account's code, the account, the count of transactions, 0.
void bp_rep_cross(Call& c)
{
    const int kind = c.argInt(3);
    if (kind != 1 && kind != 2)
        throw Error(Error::Kind::BadInput,
                    QStringLiteral("A cross table is made by agents (1) or entities (2), not by %1.").arg(kind));
    const AccountTree tree(c.conn());
    const Period period = reports::periodOf(c.arg(0).toDouble(), c.arg(1).toDouble());
    const int account = c.argInt(2);
    struct Cell {
        qint64 debit = 0, credit = 0;
        int count = 0;
    };
    std::map<std::pair<int, int>, Cell> cells;
    const reports::Stretch stretch = reports::stretchOf(c.conn(), period);
    if (stretch.hasMonths()) {
        // The months' rows of each element, and those without one as the account's rows by
        // corresponding account less the elements'.
        Statement q = c.conn().statement(reports::sql::kTotalsByKeyAndMonth);
        auto add = [&](int element, int corr, int sign) {
            Cell& cell = cells[{element, corr}];
            cell.debit += sign * q.integer(2);
            cell.credit += sign * q.integer(3);
            cell.count += sign * int(q.integer(4) + q.integer(5));
        };
        for (int id : tree.subtree(account)) {
            q.run({totals::kCorr, id, stretch.firstMonth, stretch.endMonth});
            while (q.next())
                add(0, int(q.integer(0)), 1);
            q.run({kind == 1 ? totals::kAgentCorr : totals::kEntityCorr, id, stretch.firstMonth, stretch.endMonth});
            while (q.next()) {
                const qint64 key = q.integer(0);
                add(int(totals::keyFirst(key)), int(totals::keySecond(key)), 1);
                add(0, int(totals::keySecond(key)), -1);
            }
        }
        std::erase_if(cells, [](const auto& cell) { return cell.second.count == 0; });
    }
    for (const Period& part : stretch.parts)
        accountTransactions(c.conn(), tree, account, part,
                            [&](int side, int, int corr, double, qint64 sum, int agent, int entity) {
                                Cell& cell = cells[{kind == 1 ? agent : entity, corr}];
                                (side == 1 ? cell.debit : cell.credit) += sum;
                                ++cell.count;
                            });
    Statement name = c.conn().statement(kind == 1 ? Sql("SELECT ag_name FROM agents WHERE ag_id = ?")
                                                  : Sql("SELECT ent_name FROM entities WHERE ent_id = ?"));
    std::vector<QVariantList> rows;
    for (const auto& [k, cell] : cells) {
        QString text;
        if (k.first) {
            name.run({k.first});
            if (name.next())
                text = name.text(0);
        }
        const auto* corr = tree.find(k.second);
        rows.push_back({k.first, k.second, kind == 1 ? 2 : 3, money(cell.debit), money(cell.credit), text,
                        corr ? corr->code : QString(), account, cell.count, 0});
    }
    std::vector<ColumnKind> kinds(10, ColumnKind::Value);
    kinds[3] = kinds[4] = ColumnKind::Money;
    c.addResult(ResultSet(std::move(rows), std::move(kinds)));
}

// The first day of the automation date's month.
double monthStart(double date)
{
    const QDate day = QDate(1899, 12, 30).addDays(qint64(reports::dayStart(date)));
    return double(QDate(1899, 12, 30).daysTo(QDate(day.year(), day.month(), 1)));
}

// (account, 0 by day / 1 by month, first day, last day, company). The analysis of the account
// (with its sub-accounts) in time: per day (or month, dated its first day), side (1 the account
// debited, 2 credited) and corresponding account, the turnover; by date, side and the
// corresponding account's code.
void bp_rep_synth2(Call& c)
{
    const AccountTree tree(c.conn());
    const bool byMonth = c.argInt(1) == 1;
    const Period period = reports::periodOf(c.arg(2).toDouble(), c.arg(3).toDouble());
    auto code = [&](int id) { return tree.find(id) ? tree.find(id)->code : QString(); };
    std::map<std::tuple<double, int, QString, int>, qint64> sums;
    accountTransactions(c.conn(), tree, c.argInt(0), period,
                        [&](int side, int, int corr, double date, qint64 sum, int, int) {
                            const double at = byMonth ? monthStart(date) : reports::dayStart(date);
                            sums[{at, side, code(corr), corr}] += sum;
                        });
    std::vector<QVariantList> rows;
    for (const auto& [k, sum] : sums)
        rows.push_back({std::get<0>(k), std::get<3>(k), std::get<1>(k), money(sum)});
    c.addResult(ResultSet(std::move(rows), {ColumnKind::Date, ColumnKind::Value, ColumnKind::Value, ColumnKind::Money}));
}

// (account, unused, first day, last day, company). The turnover of the account (with its
// sub-accounts) by corresponding account: the sum, the corresponding account, and 1 for the
// account's debit turnover or 2 for its credit turnover; debits first, each by code.
void bp_rep_synth3(Call& c)
{
    const AccountTree tree(c.conn());
    const Period period = reports::periodOf(c.arg(2).toDouble(), c.arg(3).toDouble());
    auto code = [&](int id) { return tree.find(id) ? tree.find(id)->code : QString(); };
    std::map<std::tuple<int, QString, int>, qint64> sums;
    accountTransactions(c.conn(), tree, c.argInt(0), period, [&](int side, int, int corr, double, qint64 sum, int, int) {
        sums[{side, code(corr), corr}] += sum;
    });
    std::vector<QVariantList> rows;
    for (const auto& [k, sum] : sums)
        rows.push_back({money(sum), std::get<2>(k), std::get<0>(k)});
    c.addResult(ResultSet(std::move(rows), {ColumnKind::Money, ColumnKind::Value, ColumnKind::Value}));
}

// (account, agent or 0, entity or 0, date, company, 0 at the start of the day / 1 at its end).
// The balance of the account (with its sub-accounts) at that moment, as one row of its debit
// and credit balance (one of them 0). With an agent or entity only the transactions that carry
// it on the account's side count.
void bp_rep_synth4(Call& c)
{
    const AccountTree tree(c.conn());
    const int agent = c.argInt(1);
    const int entity = c.argInt(2);
    const double day = reports::dayStart(c.arg(3).toDouble());
    const double until = c.argInt(5) == 1 ? day + 1 : day;
    const int kind = agent && entity ? totals::kAgentEntity
                     : agent         ? totals::kAgent
                     : entity        ? totals::kEntity
                                     : totals::kAccount;
    const qint64 element = agent && entity ? totals::pairKey(agent, entity) : agent ? agent : entity;
    qint64 balance = 0;
    for (int id : tree.subtree(c.argInt(0)))
        balance += reports::balanceBefore(c.conn(), id, until, kind, element);
    c.addResult(
        ResultSet(std::vector<QVariantList>{{money(std::max<qint64>(balance, 0)), money(std::max<qint64>(-balance, 0))}},
                  {ColumnKind::Money, ColumnKind::Money}));
}

const Procedure kProcedures[] = {
    {"bp_rep_balance", bp_rep_balance, "iiddi", Access::Reads, wholeBookReader()},
    {"bp_rep_cbalance", bp_rep_cbalance, "iiddi", Access::Reads, wholeBookReader()},
    {"bp_rep_chess", bp_rep_chess, "iiddi", Access::Reads, wholeBookReader()},
    {"bp_rep_cross", bp_rep_cross, "ddiii", Access::Reads, wholeBookReader()},
    {"bp_rep_synth2", bp_rep_synth2, "iiddi", Access::Reads, wholeBookReader()},
    {"bp_rep_synth3", bp_rep_synth3, "iiddi", Access::Reads, wholeBookReader()},
    {"bp_rep_synth4", bp_rep_synth4, "iiidii", Access::Reads, wholeBookReader()},
};

} // namespace procs_datasets

std::span<const Procedure> reportDataProcedures()
{
    return procs_datasets::kProcedures;
}

} // namespace zdb
