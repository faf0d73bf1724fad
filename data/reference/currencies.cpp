#include "data/reference/currencies.h"

#include "data/session/executors.h"
#include "data/session/rowquery.h"

namespace {

VARIANT dateVariant(const COleDateTime& date)
{
    VARIANT v{};
    v.vt = VT_DATE;
    v.date = date.m_dt;
    return v;
}

} // namespace

// --- CURRENCY_INFO ------------------------------------------------------------------------------

bool CURRENCY_INFO::DB_Save()
{
    return DB_RunSave(QStringLiteral("{? = call bp_crncy_update} ?, ?, ?, ?, ?, ?, ?, ?"), ID, [&](oledb::Command& cmd) {
        cmd.SetI4(2, qint32(ID));
        cmd.SetWStr(3, Code, 8, true);
        cmd.SetWStr(4, ShortName, 18);
        cmd.SetWStr(5, FullName, 512, true);
        cmd.SetWStr(6, InWords, 512, true);
        cmd.SetI4(7, qint32(Denom));
        cmd.SetI4(8, qint32(Flags), true);
        if (Pattern == 0)
            cmd.SetNull(9);
        else
            cmd.SetUI4(9, Pattern);
    });
}

bool CURRENCY_INFO::DB_Delete(long id)
{
    return DB_ExecProcId(u"{call bp_crncy_delete} ?", id);
}

COleCurrency CURRENCY_INFO::DB_GetRate(long currencyId, long rateKindId, COleDateTime& date)
{
    return DbReported(COleCurrency(), [&] {
        COleCurrency rate;
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_crncy_getrate} ?, ?, ?"));
        cmd.SetI4(1, qint32(currencyId));
        cmd.SetI4(2, qint32(rateKindId));
        cmd.SetVariant(3, dateVariant(date));
        oledb::Rowset rs = cmd.Execute();
        if (rs.MoveNext() == S_OK) {
            // Without a status binding a NULL arrives as a NULL VARIANT, which does not convert.
            COleVariant value = COleVariant::Null();
            if (rs.GetStatus(1) != oledb::DBSTATUS_S_ISNULL)
                DB_ReadVariant(rs, 1, value);
            rate = value;
        }
        return rate;
    });
}

bool CURRENCY_INFO::DB_SetRate(long currencyId, long rateKindId, COleDateTime& date, COleCurrency& rate)
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_crncy_setrate} ?, ?, ?, ?"));
        cmd.SetI4(1, qint32(currencyId));
        cmd.SetI4(2, qint32(rateKindId));
        cmd.SetVariant(3, dateVariant(date));
        VARIANT cy{};
        cy.vt = VT_CY;
        cy.cyVal = rate.m_cur;
        cmd.SetVariant(4, cy);
        cmd.Execute();
        return true;
    });
}

// --- RATES_NAME_INFO ----------------------------------------------------------------------------

bool RATES_NAME_INFO::DB_Save()
{
    return DB_RunSave(QStringLiteral("{? = call bp_rtname_update} ?, ?, ?, ?"), ID, [&](oledb::Command& cmd) {
        cmd.SetI4(2, qint32(ID));
        cmd.SetWStr(3, Name, 102, true);
        cmd.SetWStr(4, Memo, 512, true);
        cmd.SetI4(5, qint32(Flags), true);
    });
}

bool RATES_NAME_INFO::DB_Delete(long id)
{
    return DB_ExecProcId(u"{call bp_rtname_delete} ?", id);
}

// --- RATE_INFO ----------------------------------------------------------------------------------

bool RATE_INFO::DB_Save(long currencyId, long rateKindId)
{
    return DB_RunSave(QStringLiteral("{? = call bp_rate_update} ?, ?, ?, ?, ?"), ID, [&](oledb::Command& cmd) {
        cmd.SetI4(2, qint32(ID));
        cmd.SetI4(3, qint32(currencyId));
        cmd.SetI4(4, qint32(rateKindId));
        DB_SetDateParam(cmd, 5, COleVariant(Date));
        DB_SetMoneyParam(cmd, 6, COleVariant(Rate), true);
    });
}

bool RATE_INFO::DB_Delete(long id)
{
    return DB_ExecProcId(u"{call bp_rate_delete} ?", id);
}

// --- row sources --------------------------------------------------------------------------------

bool DBC_CURRENCY_QUERY::LoadAll()
{
    CURRENCY_INFO row;
    return DB_RunRowQuery(
        QStringLiteral("{call bp_crncy_load}"), [](oledb::Command&) {},
        [&](const oledb::Rowset& rs) {
            row = CURRENCY_INFO();
            row.ID = rs.GetI4(1);
            rs.GetWStr(2, row.FullName);
            rs.GetWStr(3, row.ShortName);
            row.Denom = rs.GetI4(4);
            rs.GetWStr(5, row.Code);
            rs.GetWStr(6, row.InWords);
            row.Flags = rs.GetI4(7);
            row.Pattern = rs.GetUI4(8);
            OnRow(row);
        });
}

bool DBC_RATENAME_QUERY::QueryAll()
{
    RATES_NAME_INFO row;
    return DB_RunRowQuery(
        QStringLiteral("{call bp_rtname_load}"), [](oledb::Command&) {},
        [&](const oledb::Rowset& rs) {
            row = RATES_NAME_INFO();
            row.ID = rs.GetI4(1);
            rs.GetWStr(2, row.Name);
            rs.GetWStr(3, row.Memo);
            row.Flags = rs.GetI4(4);
            OnRow(row);
        });
}

bool DBC_RATE_QUERY::Query(const RATE_QUERY& query)
{
    RATE_INFO row;
    COleVariant value;
    return DB_RunRowQuery(
        QStringLiteral("{call bp_rate_crncy} ?,?,?"),
        [&](oledb::Command& cmd) {
            cmd.SetI4(1, qint32(query.CurrencyID));
            cmd.SetI4(2, qint32(query.RateKindID));
            cmd.SetVariant(3, dateVariant(query.Date));
        },
        [&](const oledb::Rowset& rs) {
            row.ID = rs.GetI4(1);
            DB_ReadVariant(rs, 2, value);
            row.Rate = value;
            DB_ReadVariant(rs, 3, value);
            row.Date = value;
            OnRow(row);
        });
}
