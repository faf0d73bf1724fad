/*
 * Runs the report procedures that take a request record and turns each result row into a callback
 * on the derived class. Every query goes through runSet: the request is bound by ordinal, the rows
 * are converted and handed on, and the progress step comes last. Where an item record is used, it
 * is reused for all rows of the query and each row assigns all its members, so a callback must
 * copy what it wants to keep. The chess sheet and the balance also accept a procedure named by the
 * request, which commandText checks first.
 */
#include "data/reports/repdata.h"

#include "data/reports/repquery.h"

using namespace repquery;

namespace {

// Runs the command text (nothing when it is empty: a refused procedure, reported already) with
// the parameters of `fill`, hands every row to `onRow`, and makes the progress step after the
// last row.
template <class Fill, class OnRow, class Done>
bool runSet(const QString& text, Fill&& fill, OnRow&& onRow, Done&& done)
{
    if (text.isEmpty())
        return false;
    // A false result skips `done`, so the meter moves only for a set that was read to its end.
    if (!DB_RunRowQuery(text, fill, onRow))
        return false;
    done();
    return true;
}

// The five parameters of the sets that send two numbers, then the period, then the company.
void setNumbersAndPeriod(oledb::Command& cmd, long a, long b, const COleDateTime& from, const COleDateTime& to)
{
    cmd.SetI4(1, qint32(a));
    cmd.SetI4(2, qint32(b));
    setDate(cmd, 3, from);
    setDate(cmd, 4, to);
    cmd.SetI4(5, qint32(myCompany()));
}

} // namespace

bool DBC_REPCHESS_QUERY::Query(const REPCHESS_QUERY& request, CRepMeter* meter)
{
    REPCHESS_ITEM item;
    // Both texts have five placeholders, because the same binding serves the built-in procedure
    // and a named one.
    return runSet(
        commandText(QStringLiteral("{call bp_rep_chess} ?, ?, ?, ?, ?"), u"{call %1} ?, ?, ?, ?, ?", request.Proc),
        [&](oledb::Command& cmd) {
            setNumbersAndPeriod(cmd, request.Long1, request.Long2, request.DateFrom, request.DateTo);
        },
        [&](const oledb::Rowset& rs) {
            item.Long1 = rs.GetI4(1);
            item.Long2 = rs.GetI4(2);
            item.Sum = moneyOf(rs, 3);
            Next(item);
        },
        [&] { meterTo100(meter); });
}

bool DBC_REPCROSS_QUERY::Query(const REP_CROSS_QUERY& request, CRepMeter* meter)
{
    REP_CROSS_ITEM item;
    return runSet(
        QStringLiteral("{call bp_rep_cross} ?, ?, ?, ?, ?"),
        [&](oledb::Command& cmd) {
            // This procedure takes the period before the two numbers, so setNumbersAndPeriod,
            // which binds them the other way round, does not fit.
            setDate(cmd, 1, request.DateFrom);
            setDate(cmd, 2, request.DateTo);
            cmd.SetI4(3, qint32(request.Long1));
            cmd.SetI4(4, qint32(request.Long2));
            cmd.SetI4(5, qint32(myCompany()));
        },
        [&](const oledb::Rowset& rs) {
            // Columns do not follow the member numbers: column 1 fills Long2, and Long1 comes from
            // column 8.
            item.Long2 = rs.GetI4(1);
            item.Long3 = rs.GetI4(2);
            item.Long4 = rs.GetI4(3);
            item.Sum1 = moneyOf(rs, 4);
            item.Sum2 = moneyOf(rs, 5);
            rs.GetWStr(6, item.Text1);
            rs.GetWStr(7, item.Text2);
            item.Long1 = rs.GetI4(8);
            item.Long5 = rs.GetI4(9);
            item.Long6 = rs.GetI4(10);
            Next(item);
        },
        [&] { meterAdvance100(meter); });
}

bool DBC_SYNT_REPORT::Query(const REP_SYNTH_QUERY& request, CRepMeter*, int)
{
    REP_SYNTH_ITEM item;
    return runSet(
        QStringLiteral("{call bp_rep_synth2} ?, ?, ?, ?, ?"),
        [&](oledb::Command& cmd) {
            setNumbersAndPeriod(cmd, request.Long1, request.Long2, request.DateFrom, request.DateTo);
        },
        [&](const oledb::Rowset& rs) {
            item.Date = dateOf(rs, 1);
            item.Long1 = rs.GetI4(2);
            item.Long2 = rs.GetI4(3);
            item.Sum = moneyOf(rs, 4);
            Next(item);
        },
        [] {});
}

bool DBC_SYNT_REPORT::QueryTurn(const REP_SYNTH_QUERY& request, CRepMeter*, int)
{
    return runSet(
        QStringLiteral("{call bp_rep_synth3} ?, ?, ?, ?, ?"),
        [&](oledb::Command& cmd) {
            setNumbersAndPeriod(cmd, request.Long1, request.Long2, request.DateFrom, request.DateTo);
        },
        [&](const oledb::Rowset& rs) {
            COleCurrency sum = moneyOf(rs, 1);
            // Column 2 is the account and column 3 the side: 1 calls NextTurn with debit true, any
            // other value with false.
            NextTurn(rs.GetI2(3) == 1, sum, rs.GetI4(2));
        },
        [] {});
}

bool DBC_SYNT_REPORT::QueryRem(const REP_SYNTH_QUERY& request)
{
    return runSet(
        QStringLiteral("{call bp_rep_synth4} ?, ?, ?, ?, ?, ?"),
        [&](oledb::Command& cmd) {
            cmd.SetI4(1, qint32(request.Long1));
            cmd.SetI4(2, qint32(request.Long2));
            cmd.SetI4(3, qint32(request.Long3));
            setDate(cmd, 4, request.DateFrom);
            cmd.SetI4(5, qint32(myCompany()));
            cmd.SetI4(6, qint32(request.Long4));
        },
        [&](const oledb::Rowset& rs) {
            // Unlike moneyOf in the other sets, moneyOrZero turns a NULL side into a valid zero,
            // so a balance that has only a debit still gets a usable credit.
            COleCurrency debit = moneyOrZero(rs, 1);
            COleCurrency credit = moneyOrZero(rs, 2);
            NextRem(debit, credit);
        },
        [] {});
}

bool DBC_BALANCE_QUERY::Query(const REP_BALANCE_QUERY& request)
{
    // Mode chooses the built-in procedure and is also sent as parameter 2. A procedure named in
    // Proc must take the same parameters as the one chosen here, since commandText compares the
    // two.
    const QString builtIn = request.Mode == 1 ? QStringLiteral("{call bp_rep_balance} ?,?,?,?,?")
                                              : QStringLiteral("{call bp_rep_cbalance} ?,?,?,?,?");
    REP_BALANCE_ITEM item;
    return runSet(
        commandText(builtIn, u"{call %1} ?,?,?,?,?", request.Proc),
        [&](oledb::Command& cmd) {
            setNumbersAndPeriod(cmd, request.Long1, request.Mode, request.DateFrom, request.DateTo);
        },
        [&](const oledb::Rowset& rs) {
            item.Long1 = rs.GetI4(1);
            item.Short1 = rs.GetI2(2);
            item.Short2 = rs.GetI2(3);
            item.Short3 = rs.GetI2(4);
            COleVariant* values[] = {&item.Value1, &item.Value2, &item.Value3,
                                     &item.Value4, &item.Value5, &item.Value6};
            // Columns 5 to 10 go to Value1 to Value6 in order: i = 0 reads column 5 into Value1, i
            // = 5 reads column 10 into Value6.
            for (int i = 0; i < 6; ++i) {
                // Declared inside the loop so that each column starts from VT_EMPTY; a variant
                // kept from the column before could hide a NULL from the test below.
                COleVariant v;
                rs.GetVariant(5 + i, &v);
                if (v.vt == VT_EMPTY) { // NULL: a currency zero
                    v.vt = VT_CY;
                    v.cyVal.int64 = 0;
                }
                *values[i] = v;
            }
            Next(item, 0);
        },
        [&] { meterTo100(request.Meter); });
}
