// Payroll documents: headers that group journal lines (pj_doc), saved whole with their lines.

#include "database/payroll/procedures.h"
#include "database/payroll/records.h"

#include "database/error.h"
#include "database/reference/elementargs.h"

namespace zdb {

namespace {

constexpr auto kSelect = sqlJoin("SELECT ", zdbColumns(ZDB_PDOCUMENT_RECORD).text, " FROM payroll_documents d ");

void addDocumentRows(Call& c, Statement&& q)
{
    c.addResult(ResultSet(std::move(q), zdbColumnKinds(ZDB_PDOCUMENT_RECORD)));
}

QString missingDocument(int id)
{
    return QStringLiteral("The payroll document %1 does not exist.").arg(id);
}

// (id: 0 for a new document, date, period, department, text a, text b, number, long c, long d,
// tag, long f, long e, long g, long 1-3, sums 1-3) Returns the document's id.
void pp_pdocument_update(Call& c)
{
    const int id = c.argInt(0);
    QVariantList values{args::dateArg(c, 1, QStringLiteral("The document's date"))};
    for (int i = 2; i <= 15; ++i)
        values << c.arg(i);
    for (int i = 16; i <= 18; ++i)
        values << args::moneyValue(c, i, QStringLiteral("An amount of the document"));
    c.setReturn(args::insertOrUpdate(
        c.conn(), id,
        "INSERT INTO payroll_documents (pd_date, pd_period, pd_dep, pd_texta, pd_textb, pd_number, pd_longc, "
        "pd_longd, pd_tag, pd_longf, pd_longe, pd_longg, pd_long1, pd_long2, pd_long3, pd_sum1, pd_sum2, pd_sum3) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING pd_id",
        "UPDATE payroll_documents SET pd_date = ?, pd_period = ?, pd_dep = ?, pd_texta = ?, pd_textb = ?, "
        "pd_number = ?, pd_longc = ?, pd_longd = ?, pd_tag = ?, pd_longf = ?, pd_longe = ?, pd_longg = ?, "
        "pd_long1 = ?, pd_long2 = ?, pd_long3 = ?, pd_sum1 = ?, pd_sum2 = ?, pd_sum3 = ? WHERE pd_id = ?",
        values, missingDocument(id)));
}

// The misc items and parameter values of the lines the statement's subquery selects.
void deleteLineDepends(Connection& conn, int id)
{
    Statement m = conn.statement(
        "DELETE FROM payroll_journal_misc WHERE pj_id IN (SELECT pj_id FROM payroll_journal WHERE pj_doc = ?)");
    m.run({id});
    Statement p = conn.statement(
        "DELETE FROM payroll_journal_params WHERE pj_id IN (SELECT pj_id FROM payroll_journal WHERE pj_doc = ?)");
    p.run({id});
}

// (seven line ids, 0 for none) Deletes those lines with their misc items and parameter values.
void pp_pjournal_delete7(Call& c)
{
    QVariantList ids;
    for (int i = 0; i < 7; ++i)
        ids << c.argInt(i);
    for (Sql sql : {Sql("DELETE FROM payroll_journal_misc WHERE pj_id IN (?, ?, ?, ?, ?, ?, ?)"),
                    Sql("DELETE FROM payroll_journal_params WHERE pj_id IN (?, ?, ?, ?, ?, ?, ?)"),
                    Sql("DELETE FROM payroll_journal WHERE pj_id IN (?, ?, ?, ?, ?, ?, ?)")}) {
        Statement q = c.conn().statement(sql);
        q.run(ids);
    }
}

// (id) Deletes the document with its lines.
void pp_pdocument_delete(Call& c)
{
    const int id = c.argInt(0);
    deleteLineDepends(c.conn(), id);
    Statement lines = c.conn().statement("DELETE FROM payroll_journal WHERE pj_doc = ?");
    lines.run({id});
    Statement q = c.conn().statement("DELETE FROM payroll_documents WHERE pd_id = ?");
    q.run({id});
    args::requireOneRow(q, missingDocument(id));
}

// (id) Removes the misc items and parameter values of the document's lines.
void pp_resetdocdepends(Call& c)
{
    deleteLineDepends(c.conn(), c.argInt(0));
}

// (id) Marks the document as not carried into the calculation.
void pp_resetdone(Call& c)
{
    args::changeOne(c, "UPDATE payroll_documents SET pd_done = 0 WHERE pd_id = ?", {}, missingDocument);
}

// (period, department, worker, method code, open periods only) The documents of the period and
// department that hold lines of the worker and of the code (0: any of each), by date and id.
void pp_pdoclist_load(Call& c)
{
    static constexpr auto sql =
        sqlJoin(kSelect.text,
                "LEFT JOIN payroll_periods p ON p.pp_id = d.pd_period WHERE (? = 0 OR d.pd_period = ?) "
                "AND (? = 0 OR d.pd_dep = ?) "
                "AND (? = 0 OR EXISTS (SELECT 1 FROM payroll_journal j WHERE j.pj_doc = d.pd_id AND j.pj_agent = ?)) "
                "AND (? = 0 OR EXISTS (SELECT 1 FROM payroll_journal j WHERE j.pj_doc = d.pd_id AND j.pj_code = ?)) "
                "AND (? = 0 OR COALESCE(p.pp_closed, 0) <> 1) ORDER BY d.pd_date, d.pd_id");
    QVariantList values;
    for (int i = 0; i < 4; ++i)
        values << c.argInt(i) << c.argInt(i);
    values << (c.argInt(4) != 0 ? 1 : 0);
    Statement q = c.conn().statement(sql.text);
    q.run(values);
    addDocumentRows(c, std::move(q));
}

// (seven ids, 0 for none) Those documents.
void pp_pdoclist_load7(Call& c)
{
    static constexpr auto sql = sqlJoin(kSelect.text, "WHERE d.pd_id IN (?, ?, ?, ?, ?, ?, ?) ORDER BY d.pd_id");
    QVariantList ids;
    for (int i = 0; i < 7; ++i)
        ids << c.argInt(i);
    Statement q = c.conn().statement(sql.text);
    q.run(ids);
    addDocumentRows(c, std::move(q));
}

// (id) Two results: the document's header (no row when there is none), then its lines by id.
void pp_pdocument_load(Call& c)
{
    static constexpr auto header = sqlJoin(kSelect.text, "WHERE d.pd_id = ?");
    static constexpr auto lines = sqlJoin("SELECT ", zdbColumns(ZDB_PJOURNAL_RECORD).text,
                                          " FROM payroll_journal j WHERE j.pj_doc = ? ORDER BY j.pj_id");
    const int id = c.argInt(0);
    Statement h = c.conn().statement(header.text);
    h.run({id});
    addDocumentRows(c, std::move(h));
    Statement l = c.conn().statement(lines.text);
    l.run({id});
    c.addResult(ResultSet(std::move(l), zdbColumnKinds(ZDB_PJOURNAL_RECORD)));
}

} // namespace

const Procedure kDocumentProcedures[] = {
    {"pp_pdocument_update", pp_pdocument_update, "idiitttiitiiiiiimmm", kAnyWriter},
    {"pp_pjournal_delete7", pp_pjournal_delete7, "iiiiiii", kAnyWriter},
    {"pp_pdocument_delete", pp_pdocument_delete, "i", kAnyWriter},
    {"pp_resetdocdepends", pp_resetdocdepends, "i", kAnyWriter},
    {"pp_resetdone", pp_resetdone, "i", kAnyWriter},
    {"pp_pdoclist_load", pp_pdoclist_load, "iiiii", Access::Reads, kAnyone},
    {"pp_pdoclist_load7", pp_pdoclist_load7, "iiiiiii", Access::Reads, kAnyone},
    {"pp_pdocument_load", pp_pdocument_load, "i", Access::Reads, kAnyone},
};

std::span<const Procedure> payrollDocumentProcedures()
{
    return kDocumentProcedures;
}

} // namespace zdb
