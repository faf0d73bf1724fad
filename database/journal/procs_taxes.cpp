// Tax report definitions and the tax links of transactions.
//
// A definition names a tax report: its name, tag, memo and the report's file, and a number the
// client keeps with it (tr_data, NULL for none; its meaning is the client's). A transaction's tax
// links (written with the operation by its save) name a definition, a sign and two cells of the
// report. A definition that links still use is not deleted: the links would point at nothing.

#include "database/journal/procedures.h"
#include "database/journal/records.h"
#include "database/reference/elementargs.h"

namespace zdb {

using namespace args;

namespace procs_taxes {

// (id): every definition for 0, by name; else the one definition (no row when there is none).
void bp_taxreps_load(Call& c)
{
    static constexpr auto kAll =
        sqlJoin("SELECT ", zdbColumns(ZDB_TAX_REP_RECORD).text, " FROM tax_reports ORDER BY zem_fold(tr_name), tr_id");
    static constexpr auto kOne =
        sqlJoin("SELECT ", zdbColumns(ZDB_TAX_REP_RECORD).text, " FROM tax_reports WHERE tr_id = ?");
    const int id = c.argInt(0);
    Statement q = c.conn().statement(id == 0 ? Sql(kAll.text) : Sql(kOne.text));
    q.run(id == 0 ? QVariantList{} : QVariantList{id});
    c.addResult(ResultSet(std::move(q)));
}

// (id, name, data, tag, memo, file) -> the definition's id. Id 0 adds one.
void bp_taxreps_update(Call& c)
{
    const int id = c.argInt(0);
    const int result = insertOrUpdate(
        c.conn(), id,
        "INSERT INTO tax_reports (tr_name, tr_data, tr_tag, tr_memo, tr_file) VALUES (?, ?, ?, ?, ?) RETURNING tr_id",
        "UPDATE tax_reports SET tr_name = ?, tr_data = ?, tr_tag = ?, tr_memo = ?, tr_file = ? WHERE tr_id = ?",
        {textArg(c, 1), nullIfZero(c.argInt(2)), c.arg(3), c.arg(4), c.arg(5)},
        QStringLiteral("The tax report %1 does not exist.").arg(id));
    c.setReturn(result);
}

// (id): refused while a transaction links to the definition.
bool taxReportUsed(Call& c, int id)
{
    Statement used = c.conn().statement("SELECT 1 FROM trans_taxes WHERE tax_id = ? LIMIT 1");
    used.run({id});
    return used.next();
}

// (id) Returns 0 when the tax report may be deleted; 1 while transactions refer to it, so that
// the program can say so in the user's language before it tries.
void bp_taxreps_candelete(Call& c)
{
    c.setReturn(taxReportUsed(c, c.argInt(0)) ? 1 : 0);
}

void bp_taxreps_delete(Call& c)
{
    const int id = c.argInt(0);
    if (!lockRow(c.conn(), ZDB_ROW_FOR_DELETE("SELECT 1 FROM tax_reports WHERE tr_id = ?"), id))
        throw Error(Error::Kind::NotFound, QStringLiteral("The tax report %1 does not exist.").arg(id));
    if (taxReportUsed(c, id))
        throw Error(Error::Kind::Refused,
                    QStringLiteral("The tax report %1 is used by transactions and cannot be deleted.").arg(id));
    c.conn().statement("DELETE FROM tax_reports WHERE tr_id = ?").run({id});
}

// (transaction). Rows: id, definition, first cell, second cell, sign - in the order they were added.
void bp_tax_trans(Call& c)
{
    Statement q = c.conn().statement("SELECT tt_id, tax_id, tt_addr1, tt_addr2, tt_sign FROM trans_taxes "
                                     "WHERE tr_id = ? ORDER BY tt_id");
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

const Procedure kProcedures[] = {
    {"bp_taxreps_load", bp_taxreps_load, "i", Access::Reads, kAnyone},
    {"bp_taxreps_update", bp_taxreps_update, "itittt", area(acl::kTaxReports)},
    {"bp_taxreps_candelete", bp_taxreps_candelete, "i", Access::Reads, kAnyone},
    {"bp_taxreps_delete", bp_taxreps_delete, "i", area(acl::kTaxReports)},
    {"bp_tax_trans", bp_tax_trans, "i", Access::Reads, seenRow(0)},
};

} // namespace procs_taxes

std::span<const Procedure> taxProcedures()
{
    return procs_taxes::kProcedures;
}

} // namespace zdb
