// The workers' lists of method codes.

#include "data/payroll/codelists.h"

#include "data/payroll/payrollframe.h"

// Names the entry by worker and code, where SetExtra goes by the entry's ID. True means that the
// statement ran; whether it found a row to change is not checked.
bool MTD_CODELIST_INFO::SetValue(long agent, long code, const COleCurrency& value)
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call pp_mtdcodelist_update} ?, ?, ?"));
        cmd.SetI4(1, qint32(agent));
        cmd.SetI4(2, qint32(code));
        DB_SetMoneyParam(cmd, 3, COleVariant(value), true);
        cmd.Execute();
        return true;
    });
}

// Sends the extra fields and Long4 for the entry with this ID. Changes made to Value, Code or Name
// in the record are not stored by it.
bool MTD_CODELIST_INFO::SetExtra()
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call pp_mtdcodelist_setextra} ?, ?, ?, ?, ?, ?, ?"));
        cmd.SetI4(1, qint32(ID));
        // QueryForAgent does not read Long4, so this sends whatever the caller has put there.
        cmd.SetI4(2, qint32(Long4));
        DB_SetDateParam(cmd, 3, ExtraDate1);
        DB_SetDateParam(cmd, 4, ExtraDate2);
        DB_SetMoneyParam(cmd, 5, ExtraSum, true);
        cmd.SetI4(6, qint32(ExtraLong), true);
        cmd.SetWStr(7, ExtraText, 512, true);
        cmd.Execute();
        return true;
    });
}

bool MTD_CODELIST_QUERY::QueryForAgent(long agent)
{
    // Shared by all rows, and every column read below overwrites its field. The pointer given to
    // OnRow shows the next row's data once the query goes on, so keep a copy.
    MTD_CODELIST_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call pp_mtdcodelist_agent} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(agent)); },
        [&](const oledb::Rowset& rs) {
            row.ID = rs.GetI4(1);
            row.Long1 = rs.GetI4(2);
            row.Long2 = rs.GetI4(3);
            row.Type = rs.GetI2(4);
            rs.GetWStr(5, row.Code);
            rs.GetWStr(6, row.Name);
            row.Long3 = rs.GetI4(7);
            DB_ReadVariant(rs, 8, row.Value);
            DB_ReadVariant(rs, 9, row.ExtraDate1);
            DB_ReadVariant(rs, 10, row.ExtraDate2);
            DB_ReadVariant(rs, 11, row.ExtraSum);
            row.ExtraLong = rs.GetI4(12);
            rs.GetWStr(13, row.ExtraText);
            OnRow(&row);
        });
}

bool DBC_MTDAGENT_QUERY::QueryAll()
{
    MTDAGENT_INFO row;
    // The procedure takes no parameters, hence the empty binder.
    return DB_RunRowQuery(
        QStringLiteral(" {call pp_mtdagent_all}"), [](oledb::Command&) {},
        [&](const oledb::Rowset& rs) {
            row.Long1 = rs.GetI4(1);
            row.Long2 = rs.GetI4(2);
            row.Long3 = rs.GetI4(3);
            row.Sum1 = PayrollMoney(rs, 4);
            row.Date1 = PayrollDate(rs, 5);
            row.Date2 = PayrollDate(rs, 6);
            row.Sum2 = PayrollMoney(rs, 7);
            row.Date3 = PayrollDate(rs, 8);
            row.Date4 = PayrollDate(rs, 9);
            row.Long4 = rs.GetI4(10);
            row.Text = rs.GetWStr(11, 512);
            OnRow(&row);
        });
}

bool DBC_MTDAGENT_CHECK::IsTransExists(long agent, long code, long period, long document)
{
    // The fallback is true here, while the writing methods above pass false: when the check fails,
    // the transaction counts as existing.
    return DbReported(true, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{? = call pp_pjournal_exists} ?, ?, ?, ?"));
        // Parameter 1 is the procedure's return value, which shifts the four inputs to 2 through
        // 5. It starts at 0 and is read after Execute; anything but 0 means that a transaction
        // exists.
        cmd.SetOutputI4(1, 0);
        cmd.SetI4(2, qint32(agent));
        cmd.SetI4(3, qint32(code));
        cmd.SetI4(4, qint32(period));
        cmd.SetI4(5, qint32(document));
        cmd.Execute();
        return cmd.GetOutputI4(1) != 0;
    });
}
