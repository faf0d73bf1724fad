#pragma once
// The one step of every row source of the reference data: a command on a session of its own,
// its parameters filled, every row handed on, a failure reported once and turned into false.

#include "data/session/oledbexception.h"
#include "data/session/psession.h"
#include "platform/oledb/command.h"

#include <QString>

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
