#pragma once
// The VARIANT parameters of the reference records that travel as a date or as money under the
// NULL rule.

#include "platform/core/variant.h"
#include "platform/oledb/command.h"

#include <QString>

namespace refcalls {

// Sends the value as VT_DATE; NULL when it does not convert to a valid date or is the date 0.
// The converted value travels, not the caller's text, so the book stores the date judged here.
void SetDateParam(oledb::Command& cmd, int ordinal, const VARIANT& value);
// Sends the value as VT_CY; NULL when it does not convert to a money value, or when it is 0 and
// `zeroIsNull`.
void SetMoneyParam(oledb::Command& cmd, int ordinal, const VARIANT& value, bool zeroIsNull);

} // namespace refcalls
