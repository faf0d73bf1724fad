/*
 * Reads the ledger, journal, document and tax data sets by binding the query object's members, or
 * the tax report's arguments, to a stored procedure and passing each converted row to Next. One
 * item serves all rows of a run and is overwritten by the next row, so a callback copies what it
 * needs later. QuerySaldo differs: it shares the ledger's members but returns a single amount
 * through its argument.
 */
#include "data/reports/repledgers.h"

#include "data/reports/repquery.h"
#include "data/session/hooks.h"

using namespace repquery;

bool DBC_GLEDGER_QUERY::Query()
{
    REP_GLEDGER_ITEM item;
    return DB_RunRowQuery(
        QStringLiteral("{call bp_rep_gledger} ?,?,?,?,?"),
        [&](oledb::Command& cmd) {
            cmd.SetI4(1, qint32(Long1));
            cmd.SetI4(2, qint32(Long2));
            setDate(cmd, 3, DateFrom);
            setDate(cmd, 4, DateTo);
            cmd.SetI4(5, qint32(myCompany()));
        },
        [&](const oledb::Rowset& rs) {
            item.Long1 = rs.GetI4(1);
            item.Sum = moneyOf(rs, 2);
            item.Long3 = rs.GetI4(3);
            // The last two columns are crossed against the member numbers: column 3 is the month
            // in Long3, column 4 the side in Long2.
            item.Long2 = rs.GetI4(4);
            Next(item);
        });
}

bool DBC_GLEDGER_QUERY::QuerySaldo(COleCurrency& balance)
{
    bool first = true;
    COleCurrency read; // a valid zero when there is no row
    if (!DB_RunRowQuery(
            QStringLiteral("{call bp_account_saldo} ?,?,?,?"),
            [&](oledb::Command& cmd) {
                cmd.SetI4(1, qint32(Long1));
                cmd.SetI4(2, qint32(Long2));
                // DateTo is not sent, because the balance is taken at one moment.
                setDate(cmd, 3, DateFrom);
                cmd.SetI4(4, qint32(myCompany()));
            },
            [&](const oledb::Rowset& rs) {
                // Only the first row counts. A NULL in it gives an amount that moneyOf marks
                // invalid, whereas no row at all leaves the valid zero.
                if (first)
                    read = moneyOf(rs, 1);
                first = false;
            }))
        return false;
    balance = read;
    return true;
}

bool DBC_REPJOURNAL_QUERY::Query()
{
    REP_JOURNAL_ITEM item;
    return DB_RunRowQuery(
        QStringLiteral("{call bp_rep_journal} ?,?,?,?,?,?"),
        [&](oledb::Command& cmd) {
            cmd.SetI2(1, Short1);
            cmd.SetI4(2, qint32(Long1));
            cmd.SetI4(3, qint32(Long2));
            setDate(cmd, 4, DateFrom);
            setDate(cmd, 5, DateTo);
            cmd.SetI4(6, qint32(myCompany()));
        },
        [&](const oledb::Rowset& rs) {
            rs.GetWStr(1, item.Text1);
            item.Long3 = rs.GetI4(2);
            item.Long1 = rs.GetI4(3);
            item.Long2 = rs.GetI4(4);
            item.Sum = moneyOf(rs, 5);
            item.Long4 = rs.GetI4(6);
            Next(item);
        });
}

bool DBC_DOCLIST_REPORT::Query()
{
    REP_DOCLIST_ITEM item;
    return DB_RunRowQuery(
        QStringLiteral("{call bp_rep_doclist} ?, ?, ?, ?, ?, ?"),
        [&](oledb::Command& cmd) {
            cmd.SetI2(1, Short1);
            cmd.SetI4(2, qint32(Long1));
            setDate(cmd, 3, DateFrom);
            setDate(cmd, 4, DateTo);
            // The company is parameter 5 here and the flag follows it; in the other queries of
            // this file the company comes last.
            cmd.SetI4(5, qint32(myCompany()));
            cmd.SetI4(6, Option ? 1 : 0);
        },
        [&](const oledb::Rowset& rs) {
            item.Long1 = rs.GetI4(1);
            // The item outlives the row, so each variant is cleared to VT_EMPTY before its column
            // is read and cannot keep the last document's value. Column 2 is the date, column 4
            // the sum.
            item.Value2.Clear();
            rs.GetVariant(2, &item.Value2);
            item.Long2 = rs.GetI4(3);
            item.Value1.Clear();
            rs.GetVariant(4, &item.Value1);
            rs.GetWStr(5, item.Text1);
            rs.GetWStr(6, item.Text2);
            rs.GetWStr(7, item.Text3);
            rs.GetWStr(8, item.Text4);
            item.Short1 = rs.GetI2(9);
            Next(item);
        });
}

bool DBC_TAX_QUERY::Query(long report, long month)
{
    // Stays in scope until the function returns, so it covers the rows handed to Next as well as
    // the call.
    CDbWaitCursor wait;
    REP_TAX_ITEM item;
    return DB_RunRowQuery(
        QStringLiteral("{call bp_rep_taxrep} ?,?,?"),
        [&](oledb::Command& cmd) {
            cmd.SetI4(1, qint32(report));
            cmd.SetI4(2, qint32(month));
            cmd.SetI4(3, qint32(myCompany()));
        },
        [&](const oledb::Rowset& rs) {
            item.Long1 = rs.GetI4(1);
            rs.GetWStr(2, item.Text1);
            item.Value1.Clear();
            rs.GetVariant(3, &item.Value1);
            Next(item);
        });
}
