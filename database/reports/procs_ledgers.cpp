// The data sets of the general ledger, the journal of operations, the register of documents and
// the tax report.
// The common definitions (done transactions only, whole days, sub-accounts inside their
// accounts) are in ledger.h.

#include "database/access/userrights.h"
#include "database/error.h"
#include "database/reports/ledger.h"
#include "database/reports/procedures.h"
#include "database/totals.h"

#include <QDate>
#include <QSet>
#include <map>
#include <tuple>

namespace zdb {

namespace procs_ledgers {

using reports::AccountTree;
using reports::money;
using reports::Period;

// (account, 1 to keep corresponding sub-accounts, first day, last day, company). The general
// ledger of the account (with its sub-accounts): per month of the period (yyyymm), side (1 the
// account debited, 2 credited) and corresponding account (its top-level account unless the
// second argument is 1), the turnover, whole months read from the totals. Columns:
// corresponding account, turnover, month, side; by month, side and the corresponding account's
// code. Its balances come from bp_account_saldo.
void bp_rep_gledger(Call& c)
{
    const AccountTree tree(c.conn());
    const bool asPosted = c.argInt(1) == 1;
    const Period period = reports::periodOf(c.arg(2).toDouble(), c.arg(3).toDouble());
    auto code = [&](int id) { return tree.find(id) ? tree.find(id)->code : QString(); };
    auto corrOf = [&](int posted) { return asPosted ? posted : tree.top(posted); };
    std::map<std::tuple<int, int, QString, int>, qint64> sums;
    const std::vector<int> accounts = tree.subtree(c.argInt(0));
    const reports::Stretch stretch = reports::stretchOf(c.conn(), period);
    if (stretch.hasMonths()) {
        // Each month's rows of the account by corresponding account; a side without a
        // transaction has no line.
        Statement q = c.conn().statement(reports::sql::kTotalsByKeyAndMonth);
        for (int id : accounts) {
            q.run({totals::kCorr, id, stretch.firstMonth, stretch.endMonth});
            while (q.next()) {
                const int corr = corrOf(int(q.integer(0))), month = int(q.integer(1));
                if (q.integer(4) > 0)
                    sums[{month, 1, code(corr), corr}] += q.integer(2);
                if (q.integer(5) > 0)
                    sums[{month, 2, code(corr), corr}] += q.integer(3);
            }
        }
    }
    Statement debit = c.conn().statement(reports::sql::kDebitSide);
    Statement credit = c.conn().statement(reports::sql::kCreditSide);
    for (const Period& part : stretch.parts) {
        for (int id : accounts) {
            int side = 1;
            for (Statement* q : {&debit, &credit}) {
                q->run({id, part.from, part.to});
                while (q->next()) {
                    const int corr = corrOf(int(q->integer(1)));
                    sums[{totals::monthOf(q->real(2)), side, code(corr), corr}] += q->integer(3);
                }
                ++side;
            }
        }
    }
    std::vector<QVariantList> rows;
    for (const auto& [k, sum] : sums)
        rows.push_back({std::get<3>(k), money(sum), std::get<0>(k), std::get<1>(k)});
    c.addResult(ResultSet(std::move(rows), {ColumnKind::Value, ColumnKind::Money, ColumnKind::Value, ColumnKind::Value}));
}

// (account, unused, date, company). One row: the balance of the account (with its sub-accounts)
// at the start of the day, debit positive, credit negative.
void bp_account_saldo(Call& c)
{
    const AccountTree tree(c.conn());
    const double at = reports::dayStart(c.arg(2).toDouble());
    qint64 balance = 0;
    for (int id : tree.subtree(c.argInt(0)))
        balance += reports::balanceBefore(c.conn(), id, at);
    c.addResult(ResultSet(std::vector<QVariantList>{{money(balance)}}, {ColumnKind::Money}));
}

// The operations a journal or register reads: the company's in the period, or a folder's (kind
// 0) or a template's (kind 6) by their indexes. `done` selects done operations only or every
// operation not deleted.
constexpr char kOpsOfCompany[] = "SELECT op_id FROM operations WHERE op_company = ? AND op_date >= ? AND op_date < ? "
                                 "AND op_done BETWEEN ? AND 2 ORDER BY op_date, op_id";
constexpr char kOpsOfFolder[] = "SELECT op_id FROM operations WHERE op_folder = ? AND op_date >= ? AND op_date < ? "
                                "AND op_done BETWEEN ? AND 2 ORDER BY op_date, op_id";
constexpr char kOpsOfTemplate[] = "SELECT op_id FROM operations WHERE op_template = ? AND op_date >= ? AND op_date < ? "
                                  "AND op_done BETWEEN ? AND 2 ORDER BY op_date, op_id";

Statement operationsOf(Call& c, int kind, int element, int company, const Period& period, bool doneOnly)
{
    if (kind != 0 && kind != 6)
        throw Error(Error::Kind::BadInput,
                    QStringLiteral("Documents are listed by folder (0) or template (6), not by kind %1.").arg(kind));
    const bool all = kind == 0 && element == 0;
    Statement q = c.conn().statement(all ? Sql(kOpsOfCompany) : kind == 0 ? Sql(kOpsOfFolder) : Sql(kOpsOfTemplate));
    q.run({all ? company : element, period.from, period.to, doneOnly ? 2 : 0});
    return q;
}

// (kind 0 folder / 6 template, folder or template (0 with kind 0: every one), account or 0,
// first day, last day, company). The journal of operations: each transaction of the done
// operations of the period, by date and operation, in the operation's order; with an account,
// only the transactions on either of its sides (its sub-accounts included). Columns: the
// operation's name, the operation, debit account, credit account, sum, the operation's folder
// (so that the reader can tell them apart). Documents the user may not see are left out.
void bp_rep_journal(Call& c)
{
    const Period period = reports::periodOf(c.arg(3).toDouble(), c.arg(4).toDouble());
    const int account = c.argInt(2);
    QSet<int> accounts;
    if (account) {
        const AccountTree tree(c.conn());
        for (int id : tree.subtree(account))
            accounts.insert(id);
    }
    Statement ops = operationsOf(c, c.argInt(0), c.argInt(1), c.argInt(5), period, true);
    Statement rows = c.conn().statement(
        "SELECT o.op_name, o.op_id, t.acc_db, t.acc_cr, t.tr_sum, o.op_folder, o.op_state FROM operations o "
        "JOIN transactions t ON t.op_id = o.op_id WHERE o.op_id = ? ORDER BY t.tr_list, t.tr_row");
    ListViewer viewer(c.conn());
    std::vector<QVariantList> out;
    while (ops.next()) {
        rows.run({ops.value(0)});
        while (rows.next()) {
            if (!viewer.seesDocument(long(rows.integer(5)), long(rows.integer(6))))
                break; // every row is of the same document
            if (account && !accounts.contains(int(rows.integer(2))) && !accounts.contains(int(rows.integer(3))))
                continue;
            out.push_back({rows.value(0), rows.value(1), rows.value(2), rows.value(3), rows.value(4), rows.value(5)});
        }
    }
    std::vector<ColumnKind> kinds(6, ColumnKind::Value);
    kinds[4] = ColumnKind::Money;
    c.addResult(ResultSet(std::move(out), std::move(kinds)));
}

// (kind 0 folder / 6 template, folder or template (0 with kind 0: every one), first day, last
// day, company, 1 done only / 0 drafts too). The register of documents of the period, by date
// and id; deleted documents never. Columns: id, date, folder, sum, name, memo, number, tag,
// state (0 incomplete or 1 not done: a draft; 2 done). Documents the user may not see are left out.
void bp_rep_doclist(Call& c)
{
    const Period period = reports::periodOf(c.arg(2).toDouble(), c.arg(3).toDouble());
    Statement ops = operationsOf(c, c.argInt(0), c.argInt(1), c.argInt(4), period, c.argInt(5) == 1);
    Statement doc =
        c.conn().statement("SELECT op_id, op_date, op_folder, op_sum, op_name, op_memo, op_docno, op_tag, op_done, "
                           "op_state FROM operations WHERE op_id = ?");
    ListViewer viewer(c.conn());
    std::vector<QVariantList> out;
    while (ops.next()) {
        doc.run({ops.value(0)});
        if (doc.next() && viewer.seesDocument(long(doc.integer(2)), long(doc.integer(9)))) {
            QVariantList row;
            for (int i = 0; i < 9; ++i)
                row << doc.value(i);
            out.push_back(row);
        }
    }
    std::vector<ColumnKind> kinds(9, ColumnKind::Value);
    kinds[1] = ColumnKind::Date;
    kinds[3] = ColumnKind::Money;
    c.addResult(ResultSet(std::move(out), std::move(kinds)));
}

// (tax report, month yyyymm or 0 for every date, company). The cells of the tax report: each done
// transaction linked to the report (trans_taxes) adds its sum to both cells its link names (an
// empty or NULL cell is skipped), subtracted when the link's sign is negative. Columns: the count
// of transactions that fed the cell, the cell, its sum. By cell.
void bp_rep_taxrep(Call& c)
{
    const int report = c.argInt(0), month = c.argInt(1);
    double from = -1e9, to = 1e9;
    if (month) {
        const QDate first(month / 100, month % 100, 1);
        if (!first.isValid())
            throw Error(Error::Kind::BadInput, QStringLiteral("%1 is not a month (yyyymm).").arg(month));
        from = QDate(1899, 12, 30).daysTo(first);
        to = QDate(1899, 12, 30).daysTo(first.addMonths(1));
    }
    Statement q = c.conn().statement(reports::sql::kTaxCells);
    q.run({report, from, to});
    std::map<QString, std::pair<int, qint64>> cells;
    while (q.next()) {
        const qint64 sum = q.integer(2) < 0 ? -q.integer(3) : q.integer(3);
        for (int i : {0, 1}) {
            const QString cell = q.text(i);
            if (cell.isEmpty())
                continue;
            ++cells[cell].first;
            cells[cell].second += sum;
        }
    }
    std::vector<QVariantList> rows;
    for (const auto& [cell, figures] : cells)
        rows.push_back({figures.first, cell, money(figures.second)});
    c.addResult(ResultSet(std::move(rows), {ColumnKind::Value, ColumnKind::Value, ColumnKind::Money}));
}

const Procedure kProcedures[] = {
    {"bp_rep_gledger", bp_rep_gledger, "iiddi", Access::Reads, wholeBookReader()},
    {"bp_account_saldo", bp_account_saldo, "iidi", Access::Reads, wholeBookReader()},
    {"bp_rep_journal", bp_rep_journal, "iiiddi", Access::Reads, kAnyone},
    {"bp_rep_doclist", bp_rep_doclist, "iiddii", Access::Reads, kAnyone},
    {"bp_rep_taxrep", bp_rep_taxrep, "iii", Access::Reads, wholeBookReader()},
};

} // namespace procs_ledgers

std::span<const Procedure> reportLedgerProcedures()
{
    return procs_ledgers::kProcedures;
}

} // namespace zdb
