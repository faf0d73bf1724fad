/*
 * Fills fields from VARIANT columns and settles the type and NULL status of date and money
 * parameters before they are sent.
 */
#include "data/session/rowquery.h"

#include "platform/core/datetime.h"

void DB_ReadVariant(const oledb::Rowset& rs, int column, COleVariant& into)
{
    // Releases a value left from an earlier row before the field is filled again.
    into.Clear();
    rs.GetVariant(column, &into);
}

void DB_SetDateParam(oledb::Command& cmd, int ordinal, const VARIANT& value)
{
    VARIANT date{};
    if (value.vt == VT_DATE)
        date = value;
    else if (value.vt == VT_EMPTY || value.vt == VT_NULL || FAILED(VariantChangeType(&date, &value, 0, VT_DATE)))
        date.vt = VT_EMPTY;
    // The type is tested first, so date.date is read only from a real VT_DATE.
    const bool isNull =
        date.vt != VT_DATE || date.date == 0 || COleDateTime(date.date).GetStatus() != COleDateTime::valid;
    cmd.SetVariant(ordinal, date, isNull ? oledb::DBSTATUS_S_ISNULL : oledb::DBSTATUS_S_OK);
}

void DB_SetMoneyParam(oledb::Command& cmd, int ordinal, const VARIANT& value, bool zeroIsNull)
{
    VARIANT money{};
    if (value.vt == VT_CY)
        money = value;
    else if (value.vt == VT_EMPTY || value.vt == VT_NULL || FAILED(VariantChangeType(&money, &value, 0, VT_CY)))
        money.vt = VT_EMPTY;
    // With zeroIsNull an amount of 0 goes as NULL, but 0.0001, held as int64 1, is sent.
    const bool isNull = money.vt != VT_CY || (zeroIsNull && money.cyVal.int64 == 0);
    cmd.SetVariant(ordinal, money, isNull ? oledb::DBSTATUS_S_ISNULL : oledb::DBSTATUS_S_OK);
}
