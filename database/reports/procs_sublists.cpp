// The data sets of list-shaped reports: the turnover sheet of an account by its analytics, the
// cash book and bank statement of a cash or bank account, and the tax list of an account. The common definitions (done
// transactions only, whole days, sub-accounts inside their accounts) are in ledger.h.

#include "database/access/userrights.h"
#include "database/error.h"
#include "database/reports/ledger.h"
#include "database/reports/procedures.h"
#include "database/totals.h"

#include <QHash>
#include <QRegularExpression>
#include <map>
#include <optional>

namespace zdb {

namespace procs_sublists {

using reports::AccountTree;
using reports::money;
using reports::Period;

// (kind 2 agents / 3 entities / 4 misc items, account, analytic element or 0 for every one, 1
// to add quantity rows, first day, last day, company). The turnover sheet of the account (with
// its sub-accounts) by the analytic: per element (0 for transactions without one), a money row
// (kind 1) and, for entities when asked, a quantity row (kind 2): the opening balance, the
// debit and credit turnovers of the period (closing = opening + debit - credit). Columns:
// element, debit turnover, credit turnover, the analytic's kind, the account, 0, 0, 0, 0,
// element's name, its tag, '', row kind, count of the period's transactions, opening balance.
// By the element's name.
void bp_rep_sublist(Call& c)
{
    const int kind = c.argInt(0);
    if (kind != 2 && kind != 3 && kind != 4)
        throw Error(Error::Kind::BadInput,
                    QStringLiteral("A turnover sheet is made by agents (2), entities (3) or misc items (4), not by %1.")
                        .arg(kind));
    const int account = c.argInt(1), only = c.argInt(2);
    const bool quantities = kind == 3 && c.argInt(3) == 1;
    const Period period = reports::periodOf(c.arg(4).toDouble(), c.arg(5).toDouble());
    const AccountTree tree(c.conn());
    struct Figures {
        qint64 opening = 0, debit = 0, credit = 0;
        qint64 qOpening = 0, qDebit = 0, qCredit = 0;
        int count = 0;
    };
    QHash<int, Figures> by;
    // What a stretch adds to an element: before the period to its opening balances, else to its
    // turnovers and count.
    auto add = [&](int element, bool before, qint64 debit, qint64 credit, qint64 qDebit, qint64 qCredit, qint64 count) {
        if (only && element != only)
            return;
        Figures& f = by[element];
        if (before) {
            f.opening += debit - credit;
            f.qOpening += qDebit - qCredit;
        } else {
            f.debit += debit;
            f.credit += credit;
            f.qDebit += qDebit;
            f.qCredit += qCredit;
            f.count += int(count);
        }
    };
    Statement misc = c.conn().statement("SELECT msc_id FROM trans_misc WHERE tr_id = ? ORDER BY tm_no LIMIT 1");
    Statement debit = c.conn().statement(reports::sql::kHistoryDebit);
    Statement credit = c.conn().statement(reports::sql::kHistoryCredit);
    const reports::Stretch before = reports::stretchBefore(c.conn(), period.from);
    const reports::Stretch within = reports::stretchOf(c.conn(), period);
    for (int id : tree.subtree(account)) {
        for (const reports::Stretch* s : {&before, &within}) {
            const bool isBefore = s == &before;
            if (s->hasMonths()) {
                // The keyed rows of the totals; the transactions without an element are the
                // account's own row less them.
                qint64 rest[6] = {};
                for (const int totalsKind : {kind, int(totals::kAccount)}) {
                    Statement q = c.conn().statement(reports::sql::kTotalsByKey);
                    q.run({totalsKind, id, s->firstMonth, s->endMonth});
                    while (q.next()) {
                        const qint64 sign = totalsKind == kind ? -1 : 1;
                        for (int i = 0; i < 6; ++i)
                            rest[i] += sign * q.integer(1 + i);
                        if (totalsKind == kind)
                            add(int(q.integer(0)), isBefore, q.integer(1), q.integer(2), q.integer(3), q.integer(4),
                                q.integer(5) + q.integer(6));
                    }
                }
                if (rest[4] + rest[5] > 0)
                    add(0, isBefore, rest[0], rest[1], rest[2], rest[3], rest[4] + rest[5]);
            }
            for (const Period& part : s->parts) {
                int side = 1;
                for (Statement* q : {&debit, &credit}) {
                    q->run({id, part.from, part.to});
                    while (q->next()) {
                        int element = kind == 2 ? int(q->integer(4)) : int(q->integer(5));
                        if (kind == 4) {
                            misc.run({q->value(0)});
                            element = misc.next() ? int(misc.integer(0)) : 0;
                        }
                        const qint64 sum = q->integer(2), qty = q->integer(3);
                        if (side == 1)
                            add(element, isBefore, sum, 0, qty, 0, 1);
                        else
                            add(element, isBefore, 0, sum, 0, qty, 1);
                    }
                    ++side;
                }
            }
        }
    }
    Statement name = c.conn().statement(kind == 2   ? Sql("SELECT ag_name, ag_tag FROM agents WHERE ag_id = ?")
                                        : kind == 3 ? Sql("SELECT ent_name, ent_tag FROM entities WHERE ent_id = ?")
                                                    : Sql("SELECT msc_name, msc_tag FROM misc_items WHERE msc_id = ?"));
    std::map<std::pair<QString, int>, QStringList> order;
    for (auto it = by.cbegin(); it != by.cend(); ++it) {
        QStringList texts{QString(), QString()};
        if (it.key()) {
            name.run({it.key()});
            if (name.next())
                texts = {name.text(0), name.text(1)};
        }
        order[{texts[0], it.key()}] = texts;
    }
    std::vector<QVariantList> rows;
    for (const auto& [key, texts] : order) {
        const Figures& f = by[key.second];
        rows.push_back({key.second, money(f.debit), money(f.credit), kind, account, 0, 0, 0, 0, texts[0], texts[1],
                        QString(), 1, f.count, money(f.opening)});
        if (quantities)
            rows.push_back({key.second, money(f.qDebit), money(f.qCredit), kind, account, 0, 0, 0, 0, texts[0],
                            texts[1], QString(), 2, f.count, money(f.qOpening)});
    }
    std::vector<ColumnKind> kinds(15, ColumnKind::Value);
    kinds[1] = kinds[2] = kinds[14] = ColumnKind::Money;
    c.addResult(ResultSet(std::move(rows), std::move(kinds)));
}

// The receipts and payments of a cash or bank account (with its sub-accounts) in the period,
// by date and transaction: operation, its name, date, its number, transaction, 1 receipt (the
// account debited) / 2 payment, corresponding account, the other side's agent, 0, amount (in
// the currency when one is given: the transaction's first row of it, else nothing). Only
// transactions against `corresponding` (0 any, with its sub-accounts) and with `agent` on the
// other side (0 any). The opening balance comes from bp_account_saldo or bp_rep_synth4.
//
// With `taxPattern` (the tax list): only transactions whose tax list matches the pattern (LIKE,
// "%" any run and "_" any one character, case-insensitive as a server's default collation
// compares), which then comes as an eleventh column. A transaction's tax list is the names of
// the tax reports its links name, in the order the links were added, joined by "; " (a name may
// hold a comma; the program reads the list's items between semicolons).
void cashRows(Call& c, int account, int agent, int corresponding, const Period& period, int currency,
              const QString* taxPattern = nullptr)
{
    const AccountTree tree(c.conn());
    QSet<int> others;
    for (int id : tree.subtree(corresponding))
        others.insert(id);
    std::map<std::pair<double, qint64>, int> chosen; // (date, transaction) -> side
    Statement byDebit = c.conn().statement(reports::sql::kPeriodDebit);
    Statement byCredit = c.conn().statement(reports::sql::kPeriodCredit);
    QSet<int> own;
    for (int id : tree.subtree(account))
        own.insert(id);
    if (account == 0 && taxPattern) {
        // The tax list of the whole book: every transaction with a tax link, once, as a receipt of
        // its debit account (so its corresponding account is the credit one).
        Statement linked = c.conn().statement(reports::sql::kTaxLinked);
        linked.run({period.from, period.to});
        while (linked.next())
            chosen[{linked.real(1), linked.integer(0)}] = 1;
    }
    for (int id : tree.subtree(account)) {
        int side = 1;
        for (Statement* q : {&byDebit, &byCredit}) {
            q->run({id, period.from, period.to, 2});
            while (q->next()) {
                const int other = int(q->integer(2));
                if (own.contains(other)) // a move inside the account is neither receipt nor payment
                    continue;
                if (corresponding == 0 || others.contains(other))
                    chosen[{q->real(1), q->integer(0)}] = side;
            }
            ++side;
        }
    }
    Statement row = c.conn().statement(
        "SELECT o.op_id, o.op_name, t.tr_date, o.op_docno, t.tr_id, t.acc_db, t.acc_cr, t.ag_to, t.ag_from, t.tr_sum, "
        "(SELECT tc.tc_sum FROM trans_curs tc WHERE tc.tr_id = t.tr_id AND tc.cur_id = ? ORDER BY tc.tc_no LIMIT 1), "
        "o.op_folder, o.op_state FROM transactions t JOIN operations o ON o.op_id = t.op_id WHERE t.tr_id = ?");
    ListViewer viewer(c.conn()); // the documents the user may not see are left out
    QRegularExpression pattern;
    std::optional<Statement> taxes;
    if (taxPattern) {
        taxes.emplace(c.conn().statement("SELECT r.tr_name FROM trans_taxes tt JOIN tax_reports r ON r.tr_id = tt.tax_id "
                                         "WHERE tt.tr_id = ? ORDER BY tt.tt_id"));
        QString re;
        for (QChar ch : *taxPattern)
            re += ch == u'%' ? QStringLiteral(".*") : ch == u'_' ? QStringLiteral(".") : QRegularExpression::escape(ch);
        pattern = QRegularExpression(QRegularExpression::anchoredPattern(re),
                                     QRegularExpression::CaseInsensitiveOption
                                         | QRegularExpression::DotMatchesEverythingOption);
    }
    std::vector<QVariantList> rows;
    for (const auto& [key, side] : chosen) {
        row.run({currency, key.second});
        if (!row.next() || !viewer.seesDocument(long(row.integer(11)), long(row.integer(12))))
            continue;
        const QVariant otherAgent = side == 1 ? row.value(8) : row.value(7);
        if (agent != 0 && otherAgent.toInt() != agent)
            continue;
        QVariantList out{row.value(0),
                         row.value(1),
                         row.value(2),
                         row.value(3),
                         row.value(4),
                         side,
                         side == 1 ? row.value(6) : row.value(5),
                         otherAgent,
                         0,
                         currency ? row.value(10) : row.value(9)};
        if (taxPattern) {
            QStringList names;
            taxes->run({key.second});
            while (taxes->next())
                names << taxes->text(0);
            const QString list = names.join(QStringLiteral("; "));
            if (!pattern.match(list).hasMatch())
                continue;
            out << list;
        }
        rows.push_back(std::move(out));
    }
    std::vector<ColumnKind> kinds(taxPattern ? 11 : 10, ColumnKind::Value);
    kinds[2] = ColumnKind::Date;
    kinds[9] = ColumnKind::Money;
    c.addResult(ResultSet(std::move(rows), std::move(kinds)));
}

// (account, agent, corresponding account, first day, last day, company). The cash book.
void bp_rep_cashbook(Call& c)
{
    cashRows(c, c.argInt(0), c.argInt(1), c.argInt(2), reports::periodOf(c.arg(3).toDouble(), c.arg(4).toDouble()), 0);
}

// (account, agent, first day, last day, corresponding account, company, currency or 0). The
// bank statement, in the book's money or in the account's currency.
void bp_rep_banklist2(Call& c)
{
    cashRows(c, c.argInt(0), c.argInt(1), c.argInt(4), reports::periodOf(c.arg(2).toDouble(), c.arg(3).toDouble()),
             c.argInt(6));
}

// (tax pattern, account or 0, agent, first day, last day, company). The tax list: the account's
// receipts and payments as in the cash book (against any account) whose tax list matches the
// pattern, with that list; with no account, every transaction of the book in the period whose
// tax list matches.
void bp_rep_taxlist(Call& c)
{
    const QString pattern = c.arg(0).toString();
    cashRows(c, c.argInt(1), c.argInt(2), 0, reports::periodOf(c.arg(3).toDouble(), c.arg(4).toDouble()), 0, &pattern);
}

const Procedure kProcedures[] = {
    {"bp_rep_sublist", bp_rep_sublist, "iiiiddi", Access::Reads, wholeBookReader()},
    {"bp_rep_cashbook", bp_rep_cashbook, "iiiddi", Access::Reads, kAnyone},
    {"bp_rep_banklist2", bp_rep_banklist2, "iiddiii", Access::Reads, kAnyone},
    {"bp_rep_taxlist", bp_rep_taxlist, "tiiddi", Access::Reads, kAnyone},
};

} // namespace procs_sublists

std::span<const Procedure> reportListProcedures()
{
    return procs_sublists::kProcedures;
}

} // namespace zdb
