// The payroll journal.

#include "data/payroll/journal.h"

#include "data/operations/records.h"
#include "data/payroll/payrollframe.h"
#include "data/session/executors.h"
#include "data/session/record.h"
#include "database/payroll/records.h"

namespace {

// Reads and writes payroll journal lines. The line queries turn each row into a record with
// DB_ReadPayrollLine and pass it to the virtual OnJournalRow; Query also gathers the row's ids
// into the object's sets. Writing goes through DB_WritePayrollLine, which relies on its caller for
// the transaction; SaveMe supplies one for a single line. The other operations on lines each run
// one stored procedure.
DB_RECORD_READER(readLine, PJOURNAL_INFO, ZDB_PJOURNAL_RECORD)
DB_RECORD_BINDER(bindLine, PJOURNAL_INFO, ZDB_PJOURNAL_RECORD)

} // namespace

void DB_ReadPayrollLine(const oledb::Rowset& rs, PJOURNAL_INFO& row)
{
    readLine(rs, row);
    // Sum and SumA are not in this list, so they stay as the row gave them.
    PayrollZeroWhenEmpty({&row.SumB, &row.Sum1, &row.Sum2, &row.Sum3});
}

void DB_WritePayrollLine(oledb::Session& session, PJOURNAL_INFO& line)
{
    oledb::Command update(session, QStringLiteral("{? = call pp_pjournal_update} "
                                                  "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?"));
    update.SetOutputI4(1, 0);
    bindLine(update, 2, line);
    update.Execute();
    // Read for existing lines too, because the misc items and parameter values below are stored
    // under this id and not under line.ID.
    const long written = update.GetOutputI4(1);
    // Only a new line takes the returned id. This happens before the items are written, so if a
    // later step throws, the record already holds an id that is rolled back; the caller has to
    // restore it.
    if (line.ID == 0)
        line.ID = written;
    if (!line.MiscItems.empty()) {
        // One command serves all the items: each pass replaces the four parameters and executes it
        // again.
        oledb::Command misc(session, QStringLiteral("{call pp_pjournal_misc_update} ?,?,?,?"));
        for (const PJOURNAL_INFO::PJRN_MISC_INFO& item : line.MiscItems) {
            misc.SetI4(1, qint32(item.MiscA));
            misc.SetI4(2, qint32(written));
            misc.SetI4(3, qint32(item.MiscB));
            misc.SetI4(4, qint32(item.MiscC));
            misc.Execute();
        }
    }
    if (!line.Params.empty()) {
        oledb::Command params(session, QStringLiteral("{call pp_pjournal_params_update} ?,?,?,?,?,?,?,?"));
        for (const PJOURNAL_INFO::PJRN_PARAM_INFO& param : line.Params) {
            // The same write, and the same judgement of an empty value, as a transaction's.
            TRANSACTION_INFO::TRANS_PARAM_INFO value;
            // Only the id and the value are carried over; NullFlag plays no part in what is sent.
            value.ParamID = param.ParamID;
            value.Value = param.Value;
            value.Bind(params, written);
            params.Execute();
        }
    }
}

bool PJOURNAL_SAVE_INFO::SaveMe()
{
    // A save that fails wrote nothing: the line gets its id back rather than one of a row that
    // was rolled back.
    const long id = Line.ID;
    CPSession ps;
    // One transaction covers the line, its misc items and its parameter values, so they are kept
    // or rolled back together.
    const bool saved = DB_RunInTransaction(ps, [&](oledb::Session& session) { DB_WritePayrollLine(session, Line); });
    if (!saved)
        Line.ID = id;
    return saved;
}

bool PJOURNAL_INFO::ResetDepends(long id, CSet<long>&, CSet<long>&)
{
    return DB_ExecProcId(u"{call pp_resetjrndepends} ?", id);
}

bool PJOURNAL_INFO::RemoveFromTrash(long id)
{
    return DB_ExecProcId(u"{call pp_pjournal_delete} ?", id);
}

bool PJOURNAL_INFO::ResetMTD_CPERIOD(long period, long code, bool)
{
    return DB_ExecProcId2(u"{call pp_reset_mtdcperiod} ?, ?", period, code);
}

long PJOURNAL_INFO::CountTransInPeriod(long period)
{
    return DB_ExecProcGetLong(u"{call pp_pjournal_countcperiod} ?", period);
}

bool PJOURNAL_INFO::SetOneField(long id, long field, COleVariant value)
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call pp_pjournal_setonefield} ?,?,?,?,?"));
        cmd.SetI4(1, qint32(id));
        cmd.SetI4(2, qint32(field));
        // The value goes out as parameters 3 and 4 for any field, and also as 5 for fields 9 to
        // 11. Field 10 thus sends it three times, while field 12 sends an empty variant as
        // parameter 5.
        cmd.SetVariant(3, value);
        cmd.SetVariant(4, value);
        cmd.SetVariant(5, field >= 9 && field <= 11 ? static_cast<const VARIANT&>(value) : VARIANT{});
        cmd.Execute();
        return true;
    });
}

// Shared by the journal list and the document list, whose procedures take the same five parameters
// in the same order. The keys differ in meaning: Key2 is a worker for the journal and a department
// for documents, so a selection filled for one does not suit the other.
void DB_SetSelectionParams(oledb::Command& cmd, const POPERATION_QUERY_INFO& query)
{
    cmd.SetI4(1, qint32(query.Key1));
    cmd.SetI4(2, qint32(query.Key2));
    cmd.SetI4(3, qint32(query.Key3));
    cmd.SetI4(4, qint32(query.Key4));
    cmd.SetI4(5, query.Option ? 1 : 0);
}

bool DBC_PJOURNAL_QUERY::Query(const POPERATION_QUERY_INFO& query)
{
    PJOURNAL_INFO row;
    return DB_RunRowQuery(
        QStringLiteral("{call pp_pjournal_load} ?, ?, ?, ?, ?"),
        [&](oledb::Command& cmd) { DB_SetSelectionParams(cmd, query); },
        [&](const oledb::Rowset& rs) {
            DB_ReadPayrollLine(rs, row);
            OnJournalRow(&row);
            // Collected after the handler has run, so ids it changes in the row are the ones that
            // go in. Nothing filters out zeros, so a set can contain 0 where a line refers to
            // nothing.
            RefBSet.SetAt(row.RefB1);
            RefBSet.SetAt(row.RefB2);
            RefCSet.SetAt(row.RefC2);
            RefCSet.SetAt(row.RefC1);
            RefASet.SetAt(row.RefA1);
            RefASet.SetAt(row.RefA2);
            DocSet.SetAt(row.DocID);
        });
}

namespace {

// Serves the queries that differ only in procedure and parameters. Unlike Query, it adds nothing
// to the id sets, so code that relies on them after QueryAgCode or Query_CLC_DEP sees only what
// was there before.
template <class Fill>
bool runLineQuery(DBC_PJOURNAL_QUERY& query, const QString& text, Fill&& fill)
{
    PJOURNAL_INFO row;
    return DB_RunRowQuery(text, fill, [&](const oledb::Rowset& rs) {
        DB_ReadPayrollLine(rs, row);
        query.OnJournalRow(&row);
    });
}

} // namespace

// The period comes last here but first in Query_CLC_DEP. All three are plain longs sent by
// position, so swapped arguments compile and simply select other lines.
bool DBC_PJOURNAL_QUERY::QueryAgCode(long agent, long code, long period, bool)
{
    return runLineQuery(*this, QStringLiteral("{call pp_pjournal_agcodeload} ?, ?, ?"), [&](oledb::Command& cmd) {
        cmd.SetI4(1, qint32(agent));
        cmd.SetI4(2, qint32(code));
        cmd.SetI4(3, qint32(period));
    });
}

bool DBC_PJOURNAL_QUERY::Query_CLC_DEP(long period, long department, long code)
{
    return runLineQuery(*this, QStringLiteral("{call pp_pjournal_clcload} ?, ?, ?"), [&](oledb::Command& cmd) {
        cmd.SetI4(1, qint32(period));
        cmd.SetI4(2, qint32(department));
        cmd.SetI4(3, qint32(code));
    });
}

bool DBC_PJRNMISC_QUERY::QueryTrans(long line)
{
    PJOURNAL_INFO::PJRN_MISC_INFO row;
    return DB_RunRowQuery(
        QStringLiteral("{call pp_pjournal_misc} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(line)); },
        [&](const oledb::Rowset& rs) {
            // The columns are MiscA, MiscB and MiscC without the line's id, whereas the write
            // sends that id second, between MiscA and MiscB.
            row.MiscA = rs.GetI4(1);
            row.MiscB = rs.GetI4(2);
            row.MiscC = rs.GetI4(3);
            OnMiscRow(&row);
        });
}
