/*
 * Runs the stored procedures for currencies, kinds of rate and the rates themselves. Saves hand
 * the record's ID to DB_RunSave by reference, so the procedure's answer replaces it, with the
 * parameters starting at marker 2 after the return value. DB_GetRate and DB_SetRate work by
 * currency, kind and date without a rate's id, and build their own commands. Each row source fills
 * one buffer and passes it to OnRow row by row.
 */
#include "data/reference/currencies.h"

#include "data/session/executors.h"
#include "data/session/record.h"
#include "database/reference/records.h"

namespace {

DB_RECORD_READER(readCurrency, CURRENCY_INFO, ZDB_CURRENCY_RECORD)
DB_RECORD_BINDER(bindCurrency, CURRENCY_INFO, ZDB_CURRENCY_RECORD)
DB_RECORD_READER(readRateKind, RATES_NAME_INFO, ZDB_RATE_KIND_RECORD)
DB_RECORD_BINDER(bindRateKind, RATES_NAME_INFO, ZDB_RATE_KIND_RECORD)
DB_RECORD_READER(readRate, RATE_INFO, ZDB_RATE_RECORD)
DB_RECORD_BINDER(bindRate, RATE_INFO, ZDB_RATE_RECORD)

VARIANT dateVariant(const COleDateTime& date)
{
    // Takes only the day number, not the date's status. VT_DATE counts days from 30 December 1899
    // with the time as the fraction, so 2.5 is noon on 1 January 1900.
    VARIANT v{};
    v.vt = VT_DATE;
    v.date = date.m_dt;
    return v;
}

} // namespace

// --- CURRENCY_INFO ------------------------------------------------------------------------------

bool CURRENCY_INFO::DB_Save()
{
    // Marker 1 takes the answer and markers 2 to 9 the eight fields, ID among them, so an ID of 0
    // tells the procedure that the currency is new.
    return DB_RunSave(QStringLiteral("{? = call bp_crncy_update} ?, ?, ?, ?, ?, ?, ?, ?"), ID,
                      [&](oledb::Command& cmd) { bindCurrency(cmd, 2, *this); });
}

bool CURRENCY_INFO::DB_Delete(long id)
{
    return DB_ExecProcId(u"{call bp_crncy_delete} ?", id);
}

COleCurrency CURRENCY_INFO::DB_GetRate(long currencyId, long rateKindId, COleDateTime& date, bool* failed)
{
    // Set before anything can fail and cleared only once the answer has been read; an error on the
    // way skips the clearing, which lets the caller tell a failure from a genuine rate of 0.
    if (failed)
        *failed = true;
    return DbReported(COleCurrency(), [&] {
        COleCurrency rate;
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_crncy_getrate} ?, ?, ?"));
        cmd.SetI4(1, qint32(currencyId));
        cmd.SetI4(2, qint32(rateKindId));
        cmd.SetVariant(3, dateVariant(date));
        oledb::Rowset rs = cmd.Execute();
        // Without a row the rate keeps its initial 0 and the call still counts as successful.
        if (rs.MoveNext() == S_OK) {
            // Without a status binding a NULL arrives as a NULL VARIANT, which does not convert.
            COleVariant value = COleVariant::Null();
            // The status is checked before the value is read; for a NULL column the variant stays
            // Null, and assigning that to the rate marks it invalid.
            if (rs.GetStatus(1) != oledb::DBSTATUS_S_ISNULL)
                DB_ReadVariant(rs, 1, value);
            rate = value;
        }
        if (failed)
            *failed = false;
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
        // The scaled 64-bit integer is copied as it is, with no rounding through a double: a rate
        // of 1.5 travels as 15000. A zero rate is bound as VT_CY too, unlike in
        // RATE_INFO::DB_Save, where it goes as NULL.
        cy.cyVal = rate.m_cur;
        cmd.SetVariant(4, cy);
        cmd.Execute();
        return true;
    });
}

// --- RATES_NAME_INFO ----------------------------------------------------------------------------

bool RATES_NAME_INFO::DB_Save()
{
    return DB_RunSave(QStringLiteral("{? = call bp_rtname_update} ?, ?, ?, ?"), ID,
                      [&](oledb::Command& cmd) { bindRateKind(cmd, 2, *this); });
}

bool RATES_NAME_INFO::DB_Delete(long id)
{
    return DB_ExecProcId(u"{call bp_rtname_delete} ?", id);
}

// --- RATE_INFO ----------------------------------------------------------------------------------

bool RATE_INFO::DB_Save(long currencyId, long rateKindId)
{
    return DB_RunSave(QStringLiteral("{? = call bp_rate_update} ?, ?, ?, ?, ?"), ID, [&](oledb::Command& cmd) {
        bindRate(cmd, 2, *this);
        // RATE_INFO holds neither the currency nor the kind, so their markers, right after the
        // rate's id, are filled from the arguments.
        cmd.SetI4(3, qint32(currencyId));
        cmd.SetI4(4, qint32(rateKindId));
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
            // Resets the shared buffer, so changes that a handler made to the last row do not
            // reach the next one.
            row = CURRENCY_INFO();
            readCurrency(rs, row);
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
            readRateKind(rs, row);
            OnRow(row);
        });
}

bool DBC_RATE_QUERY::Query(const RATE_QUERY& query)
{
    RATE_INFO row;
    return DB_RunRowQuery(
        QStringLiteral("{call bp_rate_crncy} ?,?,?"),
        [&](oledb::Command& cmd) {
            cmd.SetI4(1, qint32(query.CurrencyID));
            cmd.SetI4(2, qint32(query.RateKindID));
            cmd.SetVariant(3, dateVariant(query.Date));
        },
        [&](const oledb::Rowset& rs) {
            readRate(rs, row);
            OnRow(row);
        });
}
