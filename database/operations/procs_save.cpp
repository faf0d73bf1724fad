// The save of an operation: its header, the deletion of transactions, each new or changed
// transaction with its analytics, currency, parameter and tax rows, and the closing step. The
// client runs them in one transaction of its own; each procedure checks what it is given, so that
// a save that breaks a rule fails whole.
//
// What the procedures decide (the client only carries the values):
// - The open period (sys_params START_DATE to END_DATE, either end open): a document whose date,
//   old or new, or a transaction whose date, old or new, lies outside it is neither written nor
//   deleted. The administration moves the period; no user writes into a closed one.
// - A stored operation must still exist (another user may have removed it) and must not lie in
//   the recycle bin; a stored transaction must belong to the operation it is saved with.
// - Every id a transaction refers to names an existing element: accounts of a chart (not the
//   chart itself), agents, entities, units, series, bank accounts. Debit and credit of a
//   transaction are one sum, so a transaction balances by construction; either account may be
//   left empty (an off-balance posting).
// - Done state: 0 incomplete (a transaction lacks an account), 1 not done, 2 done; deleted states
//   (100 and above) are reached only through the recycle bin. The transactions always take their operation's stored
//   state (the closing step makes them equal), whatever a transaction's own argument says.
// - The save flag (bit 0 of the client's flags): 1 keeps the operation's time stamp (op_stamp) as it
//   was, for saves that file or renumber a document rather than change it; 0 stamps the save.
// - The change flags of the header are written to the change log while the book logs documents
//   (LOGDOC ON); the values are always written whole.
// - A new operation without a GUID gets one; a GUID that another operation carries is refused.
// - A transaction without a date takes its operation's; a NULL sum is 0.
// - Analytics, currency and tax rows are keyed by their slot within the transaction (MscNo, No,
//   TaxID): a row for a taken slot replaces it; analytics with item 0 and currency rows with
//   currency 0 clear their slot. A parameter without a value (the no-value flag) removes the
//   transaction's value of that parameter; a parameter must be a defined element parameter.
//   An analytics row names an existing misc item, agent or entity; a tax row an existing tax
//   report. The rows of a document dated in the closed period are not written (declared .open()).
// - Any change of a document's rows moves the document's version on (once per transaction: the
//   save of the header moved it already), so that a copy another user loaded is stale.

#include "database/oledate.h"
#include "database/operations/opcommon.h"
#include "database/operations/procedures.h"
#include "database/reference/elementargs.h"
#include "database/totals.h"

namespace zdb {

using namespace args;
using namespace ops;

namespace {

QVariant textOrNull(const Call& c, int i)
{
    const QString text = c.argText(i);
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant idOrNull(const Call& c, int i)
{
    return c.isNull(i) ? QVariant() : nullIfZero(c.argInt(i));
}

double requiredDate(const Call& c, int i, const QString& message)
{
    const QVariant date = dateArg(c, i, QStringLiteral("The date"));
    if (date.isNull() || date.toDouble() == 0)
        throw Error(Error::Kind::BadInput, message);
    return date.toDouble();
}

// The header's values in the order of kHeaderColumns.
QVariantList headerValues(const Call& c, double date, int done)
{
    QVariantList v{date,
                   done,
                   moneyValue(c, 2, QStringLiteral("The sum")),
                   textOrNull(c, 3),
                   textOrNull(c, 4),
                   textOrNull(c, 5),
                   textOrNull(c, 9),
                   textOrNull(c, 29),
                   idOrNull(c, 7),
                   idOrNull(c, 8),
                   idOrNull(c, 26),
                   textOrNull(c, 10),
                   textOrNull(c, 11),
                   textOrNull(c, 12),
                   c.arg(13),
                   c.arg(14),
                   c.arg(15)};
    for (int i = 16; i <= 18; ++i)
        v << moneyValue(c, i, QStringLiteral("A sum of the operation"));
    for (int i = 19; i <= 21; ++i)
        v << dateArg(c, i, QStringLiteral("A date of the operation"));
    v << idOrNull(c, 22);
    return v;
}

#define ZDB_OP_HEADER_COLUMNS                                                                                          \
    "op_date, op_done, op_sum, op_name, op_memo, op_tag, op_docno, op_xstatus, op_form, op_template, "                 \
    "op_state, op_str1, op_str2, op_str3, op_long1, op_long2, op_long3, op_sum1, op_sum2, op_sum3, "                   \
    "op_date1, op_date2, op_date3, op_link"

void requireGuidFree(Connection& conn, const QString& guid, int ownId)
{
    Statement q = conn.statement("SELECT op_id FROM operations WHERE op_guid = ?");
    q.run({guid});
    if (q.next() && q.integer(0) != ownId)
        throw Error(Error::Kind::Refused,
                    QStringLiteral("An operation with the GUID %1 is already in the book.").arg(guid));
}

// (id, date, sum, name, memo, tag, done state, form, template, document number, strings 1-3,
//  longs 1-3, sums 1-3, dates 1-3, link, folder of a new operation, save flag, GUID, state,
//  change flags, own company, external status) -> the operation's id.
void bp_operation_update(Call& c)
{
    Connection& conn = c.conn();
    const int id = c.argInt(0);
    const double date = requiredDate(c, 1, QStringLiteral("An operation needs a date."));
    const int done = c.argInt(6);
    if (done < 0 || done > 2)
        throw Error(Error::Kind::BadInput,
                    QStringLiteral("%1 is not a state of an operation (0 incomplete, 1 not done, 2 done).").arg(done));
    const OpenPeriod period(conn);
    period.require(date);
    if (!idOrNull(c, 22).isNull() && c.argInt(22) != id)
        requireExisting(conn, ZDB_ROW_SHARED("SELECT 1 FROM operations WHERE op_id = ?"), c.argInt(22),
                        QStringLiteral("The linked operation %1 does not exist.").arg(c.argInt(22)));
    if (!idOrNull(c, 26).isNull())
        requireExisting(conn, ZDB_ROW_SHARED("SELECT 1 FROM doc_states WHERE id = ?"), c.argInt(26),
                        QStringLiteral("The document state %1 does not exist.").arg(c.argInt(26)));
    QString guid = optionalGuid(c, 25, QStringLiteral("operation"));
    const bool keepStamp = c.argInt(24) & 1;
    QVariantList values = headerValues(c, date, done);

    if (id == 0) {
        const int folder = c.argInt(23);
        if (folder != 0)
            requireExisting(conn, ZDB_ROW_SHARED("SELECT 1 FROM folders WHERE fld_id = ?"), folder,
                            QStringLiteral("The folder %1 does not exist.").arg(folder));
        if (guid.isEmpty())
            guid = newGuidText();
        else
            requireGuidFree(conn, guid, 0);
        static const InsertSql kInsert =
            ZDB_INSERT_ID("INSERT INTO operations (" ZDB_OP_HEADER_COLUMNS
                          ", op_company, op_folder, op_guid, op_stamp) VALUES (?, ?, "
                          "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                          "op_id");
        const int company = c.argInt(28);
        const int newId = int(conn.insertRow(kInsert, values << company << nullIfZero(folder) << guid << oleDateNow()));
        conn.noteSavedVersion(kOperationRows.table, newId, 0);
        keepOperation(conn, newId, {done, date, company});
        WrittenRows::keepNew(conn, newId, done);
        totals::addedOperation(conn, newId);
        logDocument(conn, newId, 1, c.argInt(27));
        c.setReturn(newId);
        return;
    }

    const StoredOperation stored = lockLiveOperation(conn, id);
    period.require(stored.date);
    if (!guid.isEmpty())
        requireGuidFree(conn, guid, id);
    conn.statement("UPDATE operations SET (" ZDB_OP_HEADER_COLUMNS ", op_guid, op_stamp) = (?, ?, ?, ?, ?, ?, ?, ?, "
                   "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, COALESCE(?, op_guid), COALESCE(?, op_stamp)) "
                   "WHERE op_id = ?")
        .run(values << (guid.isEmpty() ? QVariant() : QVariant(guid))
                    << (keepStamp ? QVariant() : QVariant(oleDateNow())) << id);
    saveRowVersion(conn, kOperationRows, id); // last: nothing after it fails with its note taken
    logDocument(conn, id, 2, c.argInt(27));
    c.setReturn(id);
}

// (seven transaction ids, 0 for none): the transactions go with their rows. An id that is gone
// already is passed over: its deletion is what was asked.
void bp_trans_delete7(Call& c)
{
    Connection& conn = c.conn();
    const OpenPeriod period(conn);
    for (int i = 0; i < 7; ++i) {
        const int id = c.argInt(i);
        if (id == 0)
            continue;
        Statement q = conn.statement("SELECT op_id, tr_date FROM transactions WHERE tr_id = ?");
        q.run({id});
        if (!q.next())
            continue;
        const int op = int(q.integer(0));
        const double date = q.real(1);
        period.require(lockLiveOperation(conn, op).date);
        period.require(date);
        moveOperationVersion(conn, op);
        totals::touchTransaction(conn, id);
        conn.statement("DELETE FROM transactions WHERE tr_id = ?").run({id});
    }
}

#define ZDB_TRANS_COLUMNS                                                                                              \
    "tr_list, tr_row, tr_date, tr_done, acc_db, acc_cr, tr_sum, tr_qty, tr_price, ag_to, ag_from, "                    \
    "ent_id, unit_id, funit_id, tr_fqty, tr_link, ser_id, parent_doc, ag_to_ba, ag_from_ba, tr_tag"

// (id, operation, list, row, date, debit, credit, agent to, agent from, entity, sum, quantity,
//  price, unit, foreign unit, foreign quantity, link, series, parent document, change flags, done
//  state, bank account to, bank account from, tag) -> the transaction's id. Id 0 adds one.
void bp_trans_update(Call& c)
{
    Connection& conn = c.conn();
    const int id = c.argInt(0), op = c.argInt(1);
    const TransactionTarget target(c);
    const auto& [stored, period] = target.live();
    const QVariant given = dateArg(c, 4, QStringLiteral("The date of the transaction"));
    const double date = given.isNull() || given.toDouble() == 0 ? stored.date : given.toDouble();
    // A row dated in the open period still changes its document: the document's date counts too.
    period.require(stored.date);
    period.require(date);
    target.requireReferences();
    const QVariant sum = c.isNull(10) ? QVariant(qlonglong(0)) : moneyValue(c, 10, QStringLiteral("The sum"));
    QVariantList values{c.argInt(2),
                        c.argInt(3),
                        date,
                        stored.done,
                        idOrNull(c, 5),
                        idOrNull(c, 6),
                        sum,
                        moneyValue(c, 11, QStringLiteral("The quantity")),
                        moneyValue(c, 12, QStringLiteral("The price")),
                        idOrNull(c, 7),
                        idOrNull(c, 8),
                        idOrNull(c, 9),
                        idOrNull(c, 13),
                        idOrNull(c, 14),
                        moneyValue(c, 15, QStringLiteral("The foreign quantity")),
                        idOrNull(c, 16),
                        idOrNull(c, 17),
                        idOrNull(c, 18),
                        idOrNull(c, 21),
                        idOrNull(c, 22),
                        textOrNull(c, 23)};
    const WrittenRows rows(conn, op, stored.done);
    moveOperationVersion(conn, op);
    if (id == 0) {
        static const InsertSql kInsert = ZDB_INSERT_ID("INSERT INTO transactions (" ZDB_TRANS_COLUMNS
                                                       ", op_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                                       "?, ?, ?, ?, ?, ?, ?)",
                                                       "tr_id");
        const int newId = int(conn.insertRow(kInsert, values << op));
        totals::addedTransaction(conn, newId);
        rows.written(newId, date);
        c.setReturn(newId);
        // The tables a long import of documents grows (the transactions stand for the rest).
        conn.noteGrowth("operations, transactions, trans_misc, trans_curs, trans_params, trans_taxes");
        return;
    }
    Statement old = conn.statement("SELECT tr_date FROM transactions WHERE tr_id = ? AND op_id = ?");
    old.run({id, op});
    if (!old.next())
        throw Error(Error::Kind::NotFound,
                    QStringLiteral("The transaction %1 of the operation %2 does not exist: another user may have "
                                   "deleted it.")
                        .arg(id)
                        .arg(op));
    const double oldDate = old.real(0);
    period.require(oldDate);
    totals::touchTransaction(conn, id);
    conn.statement("UPDATE transactions SET (" ZDB_TRANS_COLUMNS ") = (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                   "?, ?, ?, ?, ?) WHERE tr_id = ?")
        .run(values << id);
    if (oldDate != date)
        conn.statement("UPDATE trans_misc SET tm_date = ? WHERE tr_id = ?").run({date, id});
    rows.written(id, date);
    c.setReturn(id);
}

[[noreturn]] void transactionGone(int id)
{
    throw Error(Error::Kind::NotFound,
                QStringLiteral("The transaction %1 does not exist: another user may have deleted it.").arg(id));
}

// The transaction that a sub-row is written for, with its date; NotFound when it is gone. The
// sub-row changes the document: its version moves on.
double transactionDate(Connection& conn, int id)
{
    Statement q = conn.statement("SELECT tr_date, op_id FROM transactions WHERE tr_id = ?");
    q.run({id});
    if (!q.next())
        transactionGone(id);
    const double date = q.real(0);
    moveOperationVersion(conn, int(q.integer(1)));
    return date;
}

// Writes a keyed sub-row: by its own id when it has one (refused when that row is not the
// transaction's), else into its slot, replacing what the slot held.
void writeSlotRow(Connection& conn, int id, Sql byId, Sql intoSlot, const QVariantList& values, int transaction,
                  const char* what)
{
    if (id != 0) {
        Statement q = conn.statement(byId);
        q.run(QVariantList(values) << id << transaction);
        requireOneRow(q, QStringLiteral("The %1 row %2 of the transaction %3 does not exist.")
                             .arg(QLatin1String(what))
                             .arg(id)
                             .arg(transaction));
        return;
    }
    conn.statement(intoSlot).run(QVariantList{transaction} + values);
}

// The slot's number is an analytic type's, and the item an element of what that type offers: its
// own items, the agents or the entities (the rule the book's check applies to the stored rows).
void requireAnalyticElement(Connection& conn, int slot, int item)
{
    Statement type = conn.statement("SELECT msc_refkind FROM misc_items WHERE msc_type = -1 AND msc_no = ?");
    type.run({slot});
    if (!type.next())
        throw Error(Error::Kind::NotFound, QStringLiteral("The analytic number %1 does not exist.").arg(slot));
    const int refKind = type.value(0).toInt();
    auto exists = [&](Sql sql, const QVariantList& values) {
        Statement q = conn.statement(sql);
        q.run(values);
        return q.next();
    };
    const bool found = refKind == 1   ? exists("SELECT 1 FROM agents WHERE ag_id = ?", {item})
                       : refKind == 2 ? exists("SELECT 1 FROM entities WHERE ent_id = ?", {item})
                                      : exists("SELECT 1 FROM misc_items WHERE msc_id = ? AND msc_no = ? AND "
                                               "msc_type <> -1",
                                               {item, slot});
    if (!found)
        throw Error(Error::Kind::NotFound,
                    QStringLiteral("The analytic item %1 is not an element of the analytic number %2.").arg(item).arg(slot));
}

// (id, transaction, misc item, slot).
void bp_trans_misc(Call& c)
{
    Connection& conn = c.conn();
    const int id = c.argInt(0), transaction = c.argInt(1), item = c.argInt(2), slot = c.argInt(3);
    if (item != 0)
        requireAnalyticElement(conn, slot, item);
    // The common case of a new document: the transaction has just been written, with its date
    // (and the document's version moved).
    const std::optional<double> written = WrittenRows::dateOf(conn, transaction);
    const double date = written ? *written : transactionDate(conn, transaction);
    totals::touchTransaction(conn, transaction);
    if (item == 0) {
        conn.statement("DELETE FROM trans_misc WHERE tr_id = ? AND (tm_id = ? OR tm_no = ?)").run({transaction, id, slot});
        return;
    }
    writeSlotRow(conn, id, "UPDATE trans_misc SET (msc_id, tm_no, tm_date) = (?, ?, ?) WHERE tm_id = ? AND tr_id = ?",
                 "INSERT INTO trans_misc (tr_id, msc_id, tm_no, tm_date) VALUES (?, ?, ?, ?) ON CONFLICT (tr_id, tm_no) "
                 "DO UPDATE SET msc_id = excluded.msc_id, tm_date = excluded.tm_date",
                 {item, slot, date}, transaction, "analytics");
}

void markCurrency(Connection& conn, int transaction)
{
    conn.statement("UPDATE transactions SET tr_hascur = CASE WHEN EXISTS (SELECT 1 FROM trans_curs WHERE tr_id = ?) "
                   "THEN 1 ELSE 0 END WHERE tr_id = ?")
        .run({transaction, transaction});
}

// (id, transaction, currency, rate kind, slot, sum, price, rate).
void bp_trans_curs(Call& c)
{
    Connection& conn = c.conn();
    const int id = c.argInt(0), transaction = c.argInt(1), currency = c.argInt(2), slot = c.argInt(4);
    transactionDate(conn, transaction);
    totals::touchTransaction(conn, transaction);
    if (currency == 0) {
        conn.statement("DELETE FROM trans_curs WHERE tr_id = ? AND (tc_id = ? OR tc_no = ?)").run({transaction, id, slot});
    } else {
        requireExisting(conn, ZDB_ROW_SHARED("SELECT 1 FROM currencies WHERE cur_id = ?"), currency,
                        QStringLiteral("The currency %1 of the transaction does not exist.").arg(currency));
        const QVariant sum = c.isNull(5) ? QVariant(qlonglong(0)) : moneyValue(c, 5, QStringLiteral("The sum"));
        writeSlotRow(conn, id,
                     "UPDATE trans_curs SET (cur_id, rk_id, tc_no, tc_sum, tc_price, tc_rate) = (?, ?, ?, ?, ?, ?) "
                     "WHERE tc_id = ? AND tr_id = ?",
                     "INSERT INTO trans_curs (tr_id, cur_id, rk_id, tc_no, tc_sum, tc_price, tc_rate) VALUES (?, ?, ?, ?, "
                     "?, ?, ?) ON CONFLICT (tr_id, tc_no) DO UPDATE SET cur_id = excluded.cur_id, rk_id = excluded.rk_id, "
                     "tc_sum = excluded.tc_sum, tc_price = excluded.tc_price, tc_rate = excluded.tc_rate",
                     {currency, idOrNull(c, 3), slot, sum, moneyValue(c, 6, QStringLiteral("The price")),
                      moneyValue(c, 7, QStringLiteral("The rate"))},
                     transaction, "currency");
    }
    markCurrency(conn, transaction);
}

// (parameter, transaction, integer, text, real, money, date, no value).
void bp_trans_params(Call& c)
{
    Connection& conn = c.conn();
    const int param = c.argInt(0), transaction = c.argInt(1);
    transactionDate(conn, transaction);
    const bool hasValue =
        c.argInt(7) == 0 && (!c.isNull(2) || !c.isNull(3) || !c.isNull(4) || !c.isNull(5) || !c.isNull(6));
    if (!hasValue) {
        conn.statement("DELETE FROM trans_params WHERE tr_id = ? AND vn_id = ?").run({transaction, param});
        return;
    }
    requireExisting(conn, ZDB_ROW_SHARED("SELECT 1 FROM value_names WHERE vn_id = ? AND vn_class = 2"), param,
                    QStringLiteral("The parameter %1 does not exist.").arg(param));
    conn.statement("INSERT INTO trans_params (tr_id, vn_id, v_int, v_text, v_real, v_money, v_date) VALUES (?, ?, ?, ?, "
                   "?, ?, ?) ON CONFLICT (tr_id, vn_id) DO UPDATE SET v_int = excluded.v_int, v_text = excluded.v_text, "
                   "v_real = excluded.v_real, v_money = excluded.v_money, v_date = excluded.v_date")
        .run({transaction, param, c.arg(2), c.arg(3), c.arg(4), moneyValue(c, 5, QStringLiteral("The value")),
              dateArg(c, 6, QStringLiteral("The value"))});
}

// (id, transaction, tax report, first address, second address, sign).
void bp_trans_tax(Call& c)
{
    Connection& conn = c.conn();
    const int id = c.argInt(0), transaction = c.argInt(1), tax = c.argInt(2);
    if (tax == 0)
        throw Error(Error::Kind::BadInput, QStringLiteral("A tax row of a transaction needs its tax report."));
    requireExisting(conn, ZDB_ROW_SHARED("SELECT 1 FROM tax_reports WHERE tr_id = ?"), tax,
                    QStringLiteral("The tax report %1 does not exist.").arg(tax));
    transactionDate(conn, transaction);
    writeSlotRow(conn, id,
                 "UPDATE trans_taxes SET (tax_id, tt_addr1, tt_addr2, tt_sign) = (?, ?, ?, ?) WHERE tt_id = ? "
                 "AND tr_id = ?",
                 "INSERT INTO trans_taxes (tr_id, tax_id, tt_addr1, tt_addr2, tt_sign) VALUES (?, ?, ?, ?, ?) "
                 "ON CONFLICT (tr_id, tax_id) DO UPDATE SET tt_addr1 = excluded.tt_addr1, tt_addr2 = excluded.tt_addr2, "
                 "tt_sign = excluded.tt_sign",
                 {tax, textOrNull(c, 3), textOrNull(c, 4), idOrNull(c, 5)}, transaction, "tax");
}

// (operation): the last step of a save. The transactions take the operation's state.
void bp_trans_setdone(Call& c)
{
    Connection& conn = c.conn();
    const int op = c.argInt(0);
    const StoredOperation stored = lockLiveOperation(conn, op);
    if (WrittenRows::settled(conn, op, stored.done))
        return;
    totals::touchOperation(conn, op);
    conn.statement("UPDATE transactions SET tr_done = ? WHERE op_id = ? AND tr_done <> ?")
        .run({stored.done, op, stored.done});
}

const Procedure kProcedures[] = {
    // The header is saved first and asks for the right of the state the document is in; the rows
    // after it (in the same save, when the header may have passed it to a state the user only sees)
    // ask for the folder's right. A new operation needs the right to create in its folder
    // (argument 24). A new state (argument 27) must be one the user may take the document to.
    {"bp_operation_update", bp_operation_update, "idmtttiiittttiiimmmdddiiigiiit",
     document(0, acl::kStateEdit, acl::kChangeOps, 23).period(1).walk(26)},
    {"bp_trans_delete7", bp_trans_delete7, "iiiiiii", row(0, 0, acl::kChangeOps, 7)},
    {"bp_trans_update", bp_trans_update, "iiiidiiiiimmmiimiiiiiiit", document(1, 0, acl::kChangeOps).period(4)},
    {"bp_trans_misc", bp_trans_misc, "iiii", row(1, 0, acl::kChangeOps).open()},
    {"bp_trans_curs", bp_trans_curs, "iiiiimmm", row(1, 0, acl::kChangeOps).open()},
    {"bp_trans_params", bp_trans_params, "iiitnmdi", row(1, 0, acl::kChangeOps).open()},
    {"bp_trans_tax", bp_trans_tax, "iiitti", row(1, 0, acl::kChangeOps).open()},
    {"bp_trans_setdone", bp_trans_setdone, "i", document(0, 0, acl::kChangeOps)},
};

} // namespace

std::span<const Procedure> operationSaveProcedures()
{
    return kProcedures;
}

} // namespace zdb
