#pragma once
// The calling convention of the library's queries and saves: a session on the stack, one call,
// every row handed on, a failure reported once and turned into false; with the VARIANT columns
// and parameters that travel as a date or money under the NULL rule.

#include "data/session/oledbexception.h"
#include "data/session/psession.h"
#include "platform/core/olevariant.h"
#include "platform/core/variant.h"
#include "platform/oledb/command.h"

#include <QString>

// Runs the command with its parameters filled by `fill` and hands every row to `onRow`. Rows
// handed on before a failure stay handed on.
template <class Fill, class OnRow>
bool DB_RunRowQuery(const QString& text, Fill&& fill, OnRow&& onRow)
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

// Runs the writes of one unit in a transaction on the unit's session (`body` gets the session): a
// refused begin or commit fails the unit like a database error, and any failure rolls everything
// back and is reported once.
template <class Body>
bool DB_RunInTransaction(CPSession& ps, Body&& body)
{
    const bool ok = DbReported(false, [&] {
        oledb::Session& session = ps.GetSession();
        if (!ps.BeginTransaction())
            throw oledb::Exception(E_FAIL, oledb::IID_ITransaction,
                                   QStringLiteral("The transaction could not be started."));
        body(session);
        if (!ps.CommitTransaction())
            throw oledb::Exception(E_FAIL, oledb::IID_ITransaction,
                                   QStringLiteral("The transaction could not be committed."));
        return true;
    });
    if (!ok && ps.nesting() > 0)
        ps.Rollback();
    return ok;
}

// Runs a save whose return value is the row's id: `fill` sets parameters 2 on. Stores the id in
// `id` and gives true; a failure is reported, gives false and leaves `id` as it was.
template <class Fill>
bool DB_RunSave(const QString& text, long& id, Fill&& fill)
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), text);
        cmd.SetOutputI4(1, 0);
        fill(cmd);
        cmd.Execute();
        id = cmd.GetOutputI4(1);
        return true;
    });
}

// Reads a nullable VARIANT column into the field: VT_EMPTY for NULL.
void DB_ReadVariant(const oledb::Rowset& rs, int column, COleVariant& into);

// Sends the value as VT_DATE; NULL when it does not convert to a valid date or is the date 0.
// The converted value travels, not the caller's text, so the book stores the date judged here.
void DB_SetDateParam(oledb::Command& cmd, int ordinal, const VARIANT& value);
// Sends the value as VT_CY; NULL when it does not convert to a money value, or when it is 0 and
// `zeroIsNull`.
void DB_SetMoneyParam(oledb::Command& cmd, int ordinal, const VARIANT& value, bool zeroIsNull);
