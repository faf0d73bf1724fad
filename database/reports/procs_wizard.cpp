// The data set of the report wizard: the transactions the user's choice selects, one row each
// with everything a wizard report groups or sums by, so that the report library groups them as
// the user asked (by account, corresponding account, analytic, document, day ...).
//
// Arguments, in order: agent (0 any; on either side), entity (-1 any, 0 only transactions
// without one), misc item (0 any), account (0: the transactions of the company's operations
// dated in the period; else the account's transactions dated in it, its sub-accounts' included,
// on either side), corresponding account (0 any; with its
// sub-accounts, on the side opposite the account), first day, last day, 1 to include drafts,
// the merge of sub-accounts (the client's business, not used here), unused, a currency whose
// amount the row carries (0 none), a folder (0 any), company, unused.
//
// Columns: date; operation, transaction, debit agent, credit agent, entity, first misc item,
// folder, the operation's state; the operation's name and number, the agent's name (debit
// side's, else credit side's) and the entity's; debit account, credit account; sum, quantity,
// the amount in the currency, price. Rows by date and transaction.

#include "database/reports/ledger.h"
#include "database/reports/procedures.h"

#include <QSet>
#include <map>

namespace zdb {

namespace procs_wizard {

using reports::AccountTree;
using reports::Period;

constexpr char kWizardCompany[] =
    "SELECT t.tr_id, t.tr_date FROM operations o JOIN transactions t ON t.op_id = o.op_id "
    "WHERE o.op_company = ? AND o.op_date >= ? AND o.op_date < ? AND o.op_done BETWEEN ? AND 2";
constexpr char kWizardRow[] =
    "SELECT t.tr_date, o.op_id, t.tr_id, t.ag_to, t.ag_from, t.ent_id, "
    "(SELECT m.msc_id FROM trans_misc m WHERE m.tr_id = t.tr_id ORDER BY m.tm_no LIMIT 1), o.op_folder, o.op_done, "
    "o.op_name, o.op_docno, g.ag_name, e.ent_name, t.acc_db, t.acc_cr, t.tr_sum, t.tr_qty, "
    "(SELECT c.tc_sum FROM trans_curs c WHERE c.tr_id = t.tr_id AND c.cur_id = ? ORDER BY c.tc_no LIMIT 1), "
    "t.tr_price, (SELECT 1 FROM trans_misc m WHERE m.tr_id = t.tr_id AND m.msc_id = ? LIMIT 1) "
    "FROM transactions t JOIN operations o ON o.op_id = t.op_id "
    "LEFT JOIN agents g ON g.ag_id = COALESCE(t.ag_to, t.ag_from) LEFT JOIN entities e ON e.ent_id = t.ent_id "
    "WHERE t.tr_id = ?";

void bp_rep_wiz3(Call& c)
{
    const int agent = c.argInt(0), entity = c.argInt(1), misc = c.argInt(2);
    const int account = c.argInt(3), corresponding = c.argInt(4);
    const Period period = reports::periodOf(c.arg(5).toDouble(), c.arg(6).toDouble());
    const int lowest = c.argInt(7) == 1 ? 0 : 2; // drafts are the states below done
    const int currency = c.argInt(10), folder = c.argInt(11), company = c.argInt(12);

    const AccountTree tree(c.conn());
    QSet<int> others;
    for (int id : tree.subtree(corresponding))
        others.insert(id);
    // The transactions, each once (one between two sub-accounts of the account is on both sides).
    std::map<std::pair<double, qint64>, bool> chosen;
    if (account != 0) {
        Statement debit = c.conn().statement(reports::sql::kPeriodDebit);
        Statement credit = c.conn().statement(reports::sql::kPeriodCredit);
        for (int id : tree.subtree(account))
            for (Statement* q : {&debit, &credit}) {
                q->run({id, period.from, period.to, lowest});
                while (q->next())
                    if (corresponding == 0 || others.contains(int(q->integer(2))))
                        chosen[{q->real(1), q->integer(0)}] = true;
            }
    } else {
        Statement q = c.conn().statement(kWizardCompany);
        q.run({company, period.from, period.to, lowest});
        while (q.next())
            chosen[{q.real(1), q.integer(0)}] = true;
    }

    Statement row = c.conn().statement(kWizardRow);
    std::vector<QVariantList> rows;
    for (const auto& [key, unused] : chosen) {
        row.run({currency, misc, key.second});
        if (!row.next())
            continue;
        if (agent != 0 && row.integer(3) != agent && row.integer(4) != agent)
            continue;
        if (entity != -1 && row.integer(5) != entity) // a NULL entity reads as 0
            continue;
        if (misc != 0 && row.isNull(19))
            continue;
        if (folder != 0 && row.integer(7) != folder)
            continue;
        if (account == 0 && corresponding != 0 && !others.contains(int(row.integer(13)))
            && !others.contains(int(row.integer(14))))
            continue;
        QVariantList out;
        for (int i = 0; i < 19; ++i)
            out << row.value(i);
        rows.push_back(out);
    }
    std::vector<ColumnKind> kinds(19, ColumnKind::Value);
    kinds[0] = ColumnKind::Date;
    for (int i = 15; i < 19; ++i)
        kinds[i] = ColumnKind::Money;
    c.addResult(ResultSet(std::move(rows), std::move(kinds)));
}

const Procedure kProcedures[] = {
    {"bp_rep_wiz3", bp_rep_wiz3, "iiiiiddiiiiiii", Access::Reads, wholeBookReader()},
};

} // namespace procs_wizard

std::span<const Procedure> reportWizardProcedures()
{
    return procs_wizard::kProcedures;
}

} // namespace zdb
