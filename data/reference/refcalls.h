#pragma once
// Steps that the records of entities, assets and units share: a query run on a session
// of its own with every row handed on, and the VARIANT parameters that travel as a date or as
// money under the NULL rule.

#include "data/session/oledbexception.h"
#include "data/session/psession.h"
#include "platform/core/variant.h"
#include "platform/oledb/command.h"

#include <QString>

namespace refcalls {

// Runs one command on a session of its own: `fill` sets its parameters, `onRow` receives every
// row. False after a reported failure; rows delivered before it stay delivered.
template <class Fill, class OnRow>
bool RunRowQuery(const QString& text, Fill&& fill, OnRow&& onRow)
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), text);
        fill(cmd);
        oledb::Rowset rs = cmd.Execute();
        while (rs.MoveNext() == S_OK)
            onRow(rs);
        return true;
    });
}

// Sends the value as VT_DATE; NULL when it does not convert to a valid date or is the date 0.
// The converted value travels, not the caller's text, so the book stores the date judged here.
void SetDateParam(oledb::Command& cmd, int ordinal, const VARIANT& value);
// Sends the value as VT_CY; NULL when it does not convert to a money value, or when it is 0 and
// `zeroIsNull`.
void SetMoneyParam(oledb::Command& cmd, int ordinal, const VARIANT& value, bool zeroIsNull);

} // namespace refcalls
