/*
 * Runs the list reports of an account as stored-procedure calls and passes the accepted rows one
 * at a time to the virtual Next. The turnover sheet has its own parameters and column layout in
 * Query; the cash book, bank statement and tax list share queryCash, which varies the parameters
 * by kind but reads the columns alike. A single item is refilled for successive rows of a query,
 * so an override of Next that keeps rows has to copy it.
 */
#include "data/reports/repsublist.h"

#include "data/reports/repdata.h"
#include "data/reports/repquery.h"

using namespace repquery;

namespace {

// The target belongs to the reused item and still holds the previous row's value, hence the Clear
// before the read.
void readVariant(const oledb::Rowset& rs, int column, COleVariant& into)
{
    into.Clear();
    rs.GetVariant(column, &into);
}

} // namespace

// The comparison is exact: the procedure's pattern has already let through, in any letter case,
// every row whose list merely contains the name ("НДС" in "НДС к вычету", "ндс").
bool TaxListNamesTax(const QString& list, const QString& tax)
{
    // For the tax "НДС" the list "НДС к вычету; -НДС" gives true: the first item differs as a
    // whole, the second loses its blank and its "-" and then matches.
    for (QStringView item : QStringView(list).split(u';')) {
        item = item.trimmed();
        // A trailing ";" or ";;" yields an empty item; skipping it means that an empty tax matches
        // nothing.
        if (item.isEmpty())
            continue;
        // One "-" is dropped and the rest is not trimmed again, so "- НДС" becomes " НДС" and does
        // not match.
        if (item.startsWith(u'-'))
            item = item.mid(1);
        if (item == tax)
            return true;
    }
    return false;
}

bool DBC_SUBLIST_REPORT::Query()
{
    REP_SUBLIST_ITEM item;
    return DB_RunRowQuery(
        QStringLiteral("{call bp_rep_sublist} ?,?,?,?,?,?,?"),
        [&](oledb::Command& cmd) {
            cmd.SetI2(1, Short1);
            cmd.SetI4(2, qint32(Long1));
            cmd.SetI4(3, qint32(Long2));
            cmd.SetI4(4, qint32(Long3));
            setDate(cmd, 5, DateFrom);
            setDate(cmd, 6, DateTo);
            cmd.SetI4(7, qint32(myCompany()));
        },
        [&](const oledb::Rowset& rs) {
            item.Long1 = rs.GetI4(1);
            readVariant(rs, 2, item.Value1);
            readVariant(rs, 3, item.Value2);
            // Columns 4 to 9 go to Long2 to Long7 in that order.
            long* longs[] = {&item.Long2, &item.Long3, &item.Long4, &item.Long5, &item.Long6, &item.Long7};
            for (int i = 0; i < 6; ++i)
                *longs[i] = rs.GetI4(4 + i);
            rs.GetWStr(10, item.Text1);
            rs.GetWStr(11, item.Text2);
            rs.GetWStr(12, item.Text3);
            item.Short1 = rs.GetI2(13);
            item.Long8 = rs.GetI4(14);
            readVariant(rs, 15, item.Value3);
            Next(item);
        });
}

bool DBC_SUBLIST_REPORT::queryCash(const QString& text, Cash kind, const QString& tax, CRepMeter* meter)
{
    // Members that the row handler below does not assign, such as Text2 and Value3, keep their
    // defaults unless Next changes them.
    REP_SUBLIST_ITEM item;
    const bool ok = DB_RunRowQuery(
        text,
        [&](oledb::Command& cmd) {
            // The parameter order is part of each procedure's call: Long2 comes before the dates
            // for the cash book, after them for the bank statement, and is not sent for the tax
            // list.
            switch (kind) {
            case Cash::Book:
                cmd.SetI4(1, qint32(Long1));
                cmd.SetI4(2, qint32(Long3));
                cmd.SetI4(3, qint32(Long2));
                setDate(cmd, 4, DateFrom);
                setDate(cmd, 5, DateTo);
                cmd.SetI4(6, qint32(myCompany()));
                break;
            case Cash::Bank:
                cmd.SetI4(1, qint32(Long1));
                cmd.SetI4(2, qint32(Long3));
                setDate(cmd, 3, DateFrom);
                setDate(cmd, 4, DateTo);
                cmd.SetI4(5, qint32(Long2));
                cmd.SetI4(6, qint32(myCompany()));
                cmd.SetI4(7, qint32(Long4));
                break;
            case Cash::Tax:
                cmd.SetWStr(1, u'%' + tax + u'%', 512);
                cmd.SetI4(2, qint32(Long1));
                cmd.SetI4(3, qint32(Long3));
                setDate(cmd, 4, DateFrom);
                setDate(cmd, 5, DateTo);
                cmd.SetI4(6, qint32(myCompany()));
                break;
            }
        },
        [&](const oledb::Rowset& rs) {
            // Column 11 is read for the tax list alone. A rejected row leaves before the item is
            // touched and never reaches Next.
            if (kind == Cash::Tax && !TaxListNamesTax(rs.GetWStr(11, 512), tax))
                return;
            item.Long1 = rs.GetI4(1);
            rs.GetWStr(2, item.Text1);
            readVariant(rs, 3, item.Value2);
            rs.GetWStr(4, item.Text3);
            item.Long7 = rs.GetI4(5);
            item.Long2 = rs.GetI4(6);
            item.Long3 = rs.GetI4(7);
            item.Long4 = rs.GetI4(8);
            item.Long5 = rs.GetI4(9);
            readVariant(rs, 10, item.Value1);
            if (kind == Cash::Tax)
                item.Short1 = 2;
            Next(item);
        });
    if (ok)
        meterAdvance100(meter);
    return ok;
}

bool DBC_SUBLIST_REPORT::QueryCB(CRepMeter* meter)
{
    return queryCash(QStringLiteral("{call bp_rep_cashbook} ?,?,?,?,?,?"), Cash::Book, {}, meter);
}

bool DBC_SUBLIST_REPORT::QueryBL(CRepMeter* meter)
{
    return queryCash(QStringLiteral("{call bp_rep_banklist2} ?,?,?,?,?,?,?"), Cash::Bank, {}, meter);
}

// An empty tax returns success without reaching queryCash, so the meter does not move.
bool DBC_SUBLIST_REPORT::QueryTR(const QString& tax, CRepMeter* meter)
{
    // No tax names no row: nothing to ask the book.
    if (tax.isEmpty())
        return true;
    return queryCash(QStringLiteral("{call bp_rep_taxlist} ?,?,?,?,?,?"), Cash::Tax, tax, meter);
}
