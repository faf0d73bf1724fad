/*
 * Fills the accounting tables through plain INSERT statements on the fixture's connection and
 * returns each new row's id, so that a test can link later rows to earlier ones. The ids come out
 * of scalarOf, which reads the RETURNING column; execOf runs the inserts whose id is not needed. A
 * test makes its accounts, agents and other elements first and passes their ids to op(), which
 * writes the operation, then its transactions under the new operation's id.
 */
#include "data/journal/tests/journalfixture.h"

#include "platform/core/datetime.h"

#include <QUuid>

namespace {

QVariant guid()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

// Id 0 means none and is stored as NULL. The cast is needed because QVariant has no constructor
// for long.
QVariant orNull(long id)
{
    return id == 0 ? QVariant() : QVariant(int(id));
}

// An empty text is stored as NULL, so op() cannot write an empty string.
QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

void JournalFixture::SetUp()
{
    AccessFixture::SetUp();
    // A skip raised in the base SetUp leaves only that function; without this check the inserts
    // below would still run.
    if (IsSkipped())
        return;
    acc41_ = account("41");
    // Needs the id of 41 as its parent, so it comes after it.
    acc41_1_ = account("41.1", acc41_);
    acc50_ = account("50");
    acc60_ = account("60");
}

double JournalFixture::day(int y, int m, int d, int hh, int mm, int ss)
{
    // An OLE date counts days from 30 December 1899 with the time as a fraction: day(2024, 1, 1,
    // 12) gives 45292.5.
    return COleDateTime(y, m, d, hh, mm, ss).m_dt;
}

QVariant JournalFixture::scalarOf(const char* sql, const QVariantList& args)
{
    zdb::Statement q = conn_->scriptStatement(QString::fromUtf8(sql));
    q.run(args);
    // Only the first column of the first row is read. Without a row the result is an invalid
    // QVariant, which the callers' toInt() turns into id 0.
    return q.next() ? q.value(0) : QVariant();
}

void JournalFixture::execOf(const char* sql, const QVariantList& args)
{
    conn_->scriptStatement(QString::fromUtf8(sql)).run(args);
}

long JournalFixture::account(const QString& code, long parent)
{
    const long id = scalarOf("INSERT INTO accounts (acc_name, acc_code, acc_guid) VALUES (?, ?, ?) RETURNING acc_id",
                             {"Счет " + code, code, guid()})
                        .toInt();
    // An account takes two rows: its own, and a tree row whose a1 holds the parent's id, 0 when it
    // has none.
    execOf("INSERT INTO tree_items (elem_type, elem_id, a1, a2, a3, a4, a5, a6, a7, a8) "
           "VALUES (1, ?, ?, 0, 0, 0, 0, 0, 0, 0)",
           {int(id), int(parent)});
    return id;
}

long JournalFixture::agent(const QString& name)
{
    return scalarOf("INSERT INTO agents (ag_name, ag_guid) VALUES (?, ?) RETURNING ag_id", {name, guid()}).toInt();
}

long JournalFixture::entity(const QString& name)
{
    return scalarOf("INSERT INTO entities (ent_name, ent_guid) VALUES (?, ?) RETURNING ent_id", {name, guid()}).toInt();
}

long JournalFixture::misc(const QString& name)
{
    return scalarOf("INSERT INTO misc_items (msc_type, msc_no, msc_name, msc_guid) VALUES (1, 1, ?, ?) RETURNING msc_id",
                    {name, guid()})
        .toInt();
}

long JournalFixture::folder(const QString& name)
{
    return scalarOf("INSERT INTO folders (fld_name) VALUES (?) RETURNING fld_id", {name}).toInt();
}

long JournalFixture::op(const Op& o)
{
    // The sum is stored as the test gives it, not added up from the transactions, so the two may
    // differ on purpose; sumNull stores NULL instead of 0.
    const long id = scalarOf("INSERT INTO operations (op_company, op_date, op_done, op_name, op_memo, op_docno, op_sum, "
                             "op_form, op_template, op_state, op_folder) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                             "RETURNING op_id",
                             {int(o.company), o.date, o.done, textOrNull(o.name), textOrNull(o.memo),
                              textOrNull(o.docNo), o.sumNull ? QVariant() : QVariant(o.sum), orNull(o.form),
                              orNull(o.templ), orNull(o.state), orNull(o.folder)})
                        .toInt();
    // Rows are numbered from 0 in the order of o.trans, all in list 0.
    int row = 0;
    for (const Trans& t : o.trans) {
        // A transaction without a date of its own takes the operation's; the analytic row below
        // gets the same date.
        const double date = t.date != 0 ? t.date : o.date;
        const long tr =
            scalarOf("INSERT INTO transactions (op_id, tr_list, tr_row, tr_date, tr_done, acc_db, acc_cr, "
                     "tr_sum, ag_to, ag_from, ent_id) VALUES (?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING tr_id",
                     {int(id), row++, date, o.done, orNull(t.debit), orNull(t.credit), t.sum, orNull(t.agTo),
                      orNull(t.agFrom), orNull(t.entity)})
                .toInt();
        // The analytic item is linked through a row of its own, which needs the transaction's id
        // and is left out for 0.
        if (t.misc != 0)
            execOf("INSERT INTO trans_misc (tr_id, msc_id, tm_no, tm_date) VALUES (?, ?, 1, ?)",
                   {int(tr), int(t.misc), date});
    }
    return id;
}
