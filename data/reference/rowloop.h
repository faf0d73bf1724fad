#pragma once
// The one shape of the misc analytics', attribute sets' and norms' queries: a session of its
// own, one command, every row to a callback, a failure reported once and turned into false
// (rows handed over before it stay handed over).

#include "data/session/oledbexception.h"
#include "data/session/psession.h"
#include "platform/oledb/command.h"

template <class Fill, class OnRow>
bool DB_RunRowLoop(const QString& text, Fill&& fill, OnRow&& onRow)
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
