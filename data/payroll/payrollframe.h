#pragma once
// What every payroll operation shares beyond the library's row queries: sets of ids asked for
// seven at a time through one prepared command, and the typed members that some payroll rows
// convert their VARIANT columns into.

#include "data/session/conventions.h"
#include "data/session/rowquery.h"
#include "platform/core/currency.h"
#include "platform/core/datetime.h"
#include "platform/core/olevariant.h"

#include <functional>
#include <initializer_list>

// Runs the seven-marker command for the ids of the set, in the set's order, and hands every row
// to `onRow`. An empty set returns true without touching the database; a failure is reported
// once and gives false, the rows handed on before it staying handed on.
bool PayrollSevenAtATime(const QString& text, const CSet<long>& set,
                         const std::function<void(const oledb::Rowset&)>& onRow);

// A VARIANT column as an amount: NULL (an empty VARIANT) is a valid zero, a value that does not
// convert an invalid amount.
COleCurrency PayrollMoney(const oledb::Rowset& rs, int column);
// A VARIANT column as a date: a date as it is, another value converted (invalid when it does not
// convert), NULL a valid zero date.
COleDateTime PayrollDate(const oledb::Rowset& rs, int column);

// Amounts that read as a zero amount, not as nothing, when the row holds none: each empty
// VARIANT becomes the currency 0.
void PayrollZeroWhenEmpty(std::initializer_list<COleVariant*> sums);

// Runs a report's command with the values as its parameters 1, 2 ... (booleans given as 1 or 0)
// and hands every row, read into `row` by `read`, to `onRow`; the one record serves every row.
template <class Row, class Read, class OnRow>
bool PayrollRunReport(const QString& text, std::initializer_list<long> params, Row& row, Read&& read, OnRow&& onRow)
{
    return DB_RunRowQuery(
        text,
        [&](oledb::Command& cmd) {
            int ordinal = 0;
            for (long value : params)
                cmd.SetI4(++ordinal, qint32(value));
        },
        [&](const oledb::Rowset& rs) {
            read(rs, row);
            onRow(&row);
        });
}
