// What every payroll operation shares.

#include "data/payroll/payrollframe.h"

#include "platform/core/olevariant.h"

// Carries the pieces that payroll operations share: a query over a set of ids, and conversions of
// VARIANT columns into amounts and dates. The set is copied into a vector so that its ids go out
// in its own order, and DbReported supplies the false returned on a failure.
bool PayrollSevenAtATime(const QString& text, const CSet<long>& set,
                         const std::function<void(const oledb::Rowset&)>& onRow)
{
    if (set.IsEmpty())
        return true;
    const std::vector<long> ids(set.begin(), set.end());
    return DbReported(false, [&] {
        CPSession ps;
        DB_ExecSevenAtATime(ps.GetSession(), text, ids, [&](oledb::Rowset& rs) { onRow(rs); });
        return true;
    });
}

COleCurrency PayrollMoney(const oledb::Rowset& rs, int column)
{
    COleVariant value;
    DB_ReadVariant(rs, column, value);
    return COleCurrency(value);
}

COleDateTime PayrollDate(const oledb::Rowset& rs, int column)
{
    COleVariant value;
    DB_ReadVariant(rs, column, value);
    return COleDateTime(value);
}

void PayrollZeroWhenEmpty(std::initializer_list<COleVariant*> sums)
{
    for (COleVariant* sum : sums) {
        // Only VT_EMPTY is replaced, so a sum of another type keeps its value.
        if (sum->vt == VT_EMPTY)
            *sum = COleVariant(COleCurrency());
    }
}
