#include "data/journal/taxes.h"

#include "data/session/executors.h"
#include "data/session/hooks.h"
#include "data/session/record.h"
#include "data/session/rowquery.h"
#include "database/journal/records.h"

namespace {

DB_RECORD_READER(readTaxRep, TAX_REP_INFO, ZDB_TAX_REP_RECORD)
DB_RECORD_BINDER(bindTaxRep, TAX_REP_INFO, ZDB_TAX_REP_RECORD)

const QString kTaxRepsLoad = QStringLiteral("{call bp_taxreps_load} ?");

} // namespace

LoadResult TAX_REP_INFO::DB_Load()
{
    TAX_REP_INFO row;
    bool found = false;
    const bool ok = DB_RunRowQuery(
        kTaxRepsLoad, [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(ID)); },
        [&](const oledb::Rowset& rs) {
            row = TAX_REP_INFO();
            readTaxRep(rs, row);
            found = true;
        });
    if (!ok)
        return LoadResultFailed;
    // A definition that is not there is said so, not passed off as loaded.
    if (!found)
        return LoadResultNoRow;
    *this = row;
    return LoadResultLoaded;
}

bool TAX_REP_INFO::DB_Save()
{
    CDbWaitCursor wait;
    return DB_RunSave(QStringLiteral("{? = call bp_taxreps_update} ?, ?, ?, ?, ?, ?"), ID,
                      [&](oledb::Command& cmd) { bindTaxRep(cmd, 2, *this); });
}

bool TAX_REP_INFO::DB_Delete(long id)
{
    return DB_ExecProcId(u"{call bp_taxreps_delete} ? ", id);
}

bool TAX_REP_INFO::DB_CanDelete(long id)
{
    // Asked of the book, so that a report still in use is refused with the program's own
    // message rather than the database's.
    return DB_ExecProcCanDelete(u"{? = call bp_taxreps_candelete} ?", id, true);
}

bool DBC_TAX_REP_QUERY::QueryAll()
{
    TAX_REP_INFO row;
    return DB_RunRowQuery(
        kTaxRepsLoad, [](oledb::Command& cmd) { cmd.SetI4(1, 0); },
        [&](const oledb::Rowset& rs) {
            row = TAX_REP_INFO();
            readTaxRep(rs, row);
            OnRow(row);
        });
}

bool DBC_JRNTAX_QUERY::QueryTrans(long transId)
{
    JRN_TAX_INFO row;
    return DB_RunRowQuery(
        QStringLiteral("{call bp_tax_trans} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(transId)); },
        [&](const oledb::Rowset& rs) {
            // The columns' order differs from the record's: the sign comes last.
            row = JRN_TAX_INFO();
            row.ID = rs.GetI4(1);
            row.TaxID = rs.GetI4(2);
            rs.GetWStr(3, row.Addr1);
            rs.GetWStr(4, row.Addr2);
            row.Sign = rs.GetI4(5);
            OnRow(row);
        });
}
