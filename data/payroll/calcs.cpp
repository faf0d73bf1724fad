// The payroll's calculations and calculation figures.

#include "data/payroll/calcs.h"

#include "data/payroll/payrollframe.h"
#include "data/session/executors.h"

namespace {

// A bit to be tested with a mask, like kInformationLine; kAccrual and kDeduction are whole values
// to be compared.
constexpr long kNotInDefaultList = 2;
constexpr long kAccrual = 101;
constexpr long kDeduction = 102;
constexpr long kInformationLine = 8;

// Reads the short row of three columns that the load of one calculation and the worker's list
// share. Long1, Long2 and Long3 are not touched.
void readCalcLink(const oledb::Rowset& rs, MTD_CALC_INFO& row)
{
    row.ID = rs.GetI4(1);
    rs.GetWStr(2, row.Name);
    row.Flags = rs.GetI4(3);
}

} // namespace

bool MTD_CALC_INFO::DB_Load()
{
    // Copied because the row handler replaces the whole record, ID included.
    const long id = ID;
    bool first = true;
    return DB_RunRowQuery(
        QStringLiteral(" {call pp_mtdcalc_loadone} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(id)); },
        [&](const oledb::Rowset& rs) {
            // The handler cannot stop the query, so later rows are passed over one by one.
            if (!first)
                return;
            first = false;
            MTD_CALC_INFO row;
            readCalcLink(rs, row);
            *this = row;
        });
}

bool MTD_CALC_QUERY::QueryID(long id)
{
    // One record serves all rows and each overwrites the last, so an OnRow that wants to keep a
    // row must copy it, not the pointer. The other queries here work the same way.
    MTD_CALC_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call pp_mtdcalc_load} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(id)); },
        [&](const oledb::Rowset& rs) {
            row.ID = rs.GetI4(1);
            row.Long1 = rs.GetI4(2);
            row.Long2 = rs.GetI4(3);
            rs.GetWStr(4, row.Name);
            row.Long3 = rs.GetI4(5);
            row.Flags = rs.GetI4(6);
            OnRow(&row);
        });
}

bool MTD_CALC_LINK_QUERY::QueryForAgent(long agent)
{
    MTD_CALC_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call pp_mtdcalc_agent} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(agent)); },
        [&](const oledb::Rowset& rs) {
            readCalcLink(rs, row);
            // The filter applies to worker 0 alone. Flags of 6 contain bit 2, so the row is
            // dropped from the default list, while a real worker's list would show it.
            if (agent == 0 && (row.Flags & kNotInDefaultList) != 0)
                return;
            OnRow(&row);
        });
}

// Sums the lines as they arrive. An accrual of 1000, a deduction of 130 and an accrual of 500
// flagged 8 give 870; a line of another kind changes nothing.
COleCurrency DBP_CALC_CLASS::GetAgentTotalSum(long agent, long period)
{
    COleCurrency total;
    const bool ok = DB_RunRowQuery(
        QStringLiteral("{call pp_rep_agtotal} ?,?"),
        [&](oledb::Command& cmd) {
            cmd.SetI4(1, qint32(agent));
            cmd.SetI4(2, qint32(period));
        },
        [&](const oledb::Rowset& rs) {
            if ((rs.GetI4(3) & kInformationLine) != 0)
                return;
            const long kind = rs.GetI4(2);
            if (kind == kAccrual)
                total = total + PayrollMoney(rs, 1);
            else if (kind == kDeduction)
                total = total - PayrollMoney(rs, 1);
        });
    // Rows read before a failure have already changed the total, so the partial sum is dropped. A
    // caller cannot tell this zero from a true one.
    return ok ? total : COleCurrency();
}

COleCurrency DBP_CALC_CLASS::GetAgentMtdValue(long agent, long code)
{
    COleCurrency value;
    bool first = true;
    const bool ok = DB_RunRowQuery(
        QStringLiteral("{call pp_mtdcodelist_value} ?,?"),
        [&](oledb::Command& cmd) {
            cmd.SetI4(1, qint32(agent));
            cmd.SetI4(2, qint32(code));
        },
        [&](const oledb::Rowset& rs) {
            // Only the first row sets the value, and without rows it keeps its initial zero.
            if (first)
                value = PayrollMoney(rs, 1);
            first = false;
        });
    return ok ? value : COleCurrency();
}

bool DBP_CALC_CLASS::DeleteAllRemTransactions(long period, long agent, long document)
{
    // The period comes before the worker here, while IsTransExists takes the worker first. All are
    // plain integers, so the compiler will not notice a swap.
    return DB_ExecProcId3(u"{call pp_pjournal_deleterems} ?,?,?", period, agent, document);
}

bool DBC_CALC_END::QueryPeriod(long period)
{
    CALC_END_INFO row;
    return DB_RunRowQuery(
        QStringLiteral("{call pp_rep_calcend} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(period)); },
        [&](const oledb::Rowset& rs) {
            row.Long1 = rs.GetI4(1);
            row.Long2 = rs.GetI4(2);
            row.Kind = rs.GetI2(3);
            row.Long3 = rs.GetI4(4);
            // The value has no fixed type and stays a variant. It sits at column 5, between Long3
            // and Long4, although the record declares it last.
            DB_ReadVariant(rs, 5, row.Value);
            row.Long4 = rs.GetI4(6);
            row.Long5 = rs.GetI4(7);
            OnRow(&row);
        });
}

bool DBC_PTAXCALC_QUERY::Query()
{
    PTAXCALC_INFO row;
    return DB_RunRowQuery(
        QStringLiteral("{call pp_rep_taxcalc} ?,?,?,?"),
        [&](oledb::Command& cmd) {
            // Parameter positions do not follow the key numbers: worker and kind go first, then
            // the first and last period. The keys are sent unsigned, so -1 would go out as
            // 4294967295.
            cmd.SetUI4(1, quint32(Key3));
            cmd.SetUI4(2, quint32(Key4));
            cmd.SetUI4(3, quint32(Key1));
            cmd.SetUI4(4, quint32(Key2));
        },
        [&](const oledb::Rowset& rs) {
            row.Long1 = rs.GetI4(1);
            row.Long2 = rs.GetI4(2);
            row.Long3 = rs.GetI4(3);
            row.Long4 = rs.GetI4(4);
            row.Long5 = rs.GetI4(5);
            row.Sum1 = PayrollMoney(rs, 6);
            row.Sum2 = PayrollMoney(rs, 7);
            row.Kind = rs.GetI2(8);
            OnRow(&row);
        });
}

bool DBC_PCOMMONCALC_QUERY::Query()
{
    PCOMMONCALC_INFO row;
    return DB_RunRowQuery(
        QStringLiteral("{call pp_rep_commoncalc} ?,?,?"),
        [&](oledb::Command& cmd) {
            // The order differs from the tax query: worker, method code, then the period.
            cmd.SetUI4(1, quint32(Key2));
            cmd.SetUI4(2, quint32(Key3));
            cmd.SetUI4(3, quint32(Key1));
        },
        [&](const oledb::Rowset& rs) {
            // The pointers stand in column order, entry i taking column i + 1, so Long1 to Long7
            // come from columns 1 to 7. Moving an entry silently moves its data.
            long* longs[] = {&row.Long1, &row.Long2, &row.Long3, &row.Long4, &row.Long5, &row.Long6, &row.Long7};
            for (int i = 0; i < 7; ++i)
                *longs[i] = rs.GetI4(i + 1);
            row.Sum1 = PayrollMoney(rs, 8);
            row.Sum2 = PayrollMoney(rs, 9);
            row.Long8 = rs.GetI4(10);
            row.Long9 = rs.GetI4(11);
            row.Long10 = rs.GetI4(12);
            row.Sum3 = PayrollMoney(rs, 13);
            row.Sum4 = PayrollMoney(rs, 14);
            row.Sum5 = PayrollMoney(rs, 15);
            row.Text1 = rs.GetWStr(16, 512);
            row.Text2 = rs.GetWStr(17, 512);
            row.Text3 = rs.GetWStr(18, 512);
            row.Date1 = PayrollDate(rs, 19);
            row.Date2 = PayrollDate(rs, 20);
            row.Date3 = PayrollDate(rs, 21);
            OnRow(&row);
        });
}
