#pragma once
// What the report data sets share: the call of a built-in or caller-named procedure, the
// request's values as parameters and the conversions of their columns.

#include "data/session/rowquery.h"
#include "platform/core/currency.h"
#include "platform/core/datetime.h"

#include <QString>

class CRepMeter;

namespace repquery {

// The own company's id, sent with every data set.
long myCompany();

// The command text: the built-in one when `proc` is empty, else `format` (with "%s") holding
// `proc`. A procedure is accepted only when the book registers it as a report data set whose
// arguments are those of `builtIn`; any other name is refused with a message and no call is
// made (empty text returned).
QString commandText(const QString& builtIn, const char16_t* format, const QString& proc);

// A date as a VARIANT of date type, whatever its status.
void setDate(oledb::Command& cmd, int ordinal, const COleDateTime& date);

// A money column: the converted value; zero marked invalid when NULL or not convertible.
COleCurrency moneyOf(const oledb::Rowset& rs, int column);
// A money column whose NULL gives a valid zero.
COleCurrency moneyOrZero(const oledb::Rowset& rs, int column);
// A date column: the date; 0 marked invalid when NULL or not convertible.
COleDateTime dateOf(const oledb::Rowset& rs, int column);

// The progress steps made when a set is complete.
void meterTo100(CRepMeter* meter);
void meterAdvance100(CRepMeter* meter);

} // namespace repquery
