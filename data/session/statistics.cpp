/*
 * Calls the stored procedures for the database counters, the change log and the update parameters.
 * The calls written out here open a CPSession inside DbReported, so the session ends with the call
 * and a database failure is shown once. The caller then gets the fallback value, 0 or false,
 * instead of an exception.
 */
#include "data/session/statistics.h"

#include "base/foundation/patterns.h"
#include "data/session/executors.h"
#include "data/session/hooks.h"
#include "data/session/oledbexception.h"
#include "data/session/psession.h"
#include "platform/oledb/command.h"

CDBStatistic::CDBStatistic()
{
    CDbWaitCursor wait;
    // The result is dropped: after a failure or without a row, counters not yet read keep their
    // initial 0.
    DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_database_stat}"));
        oledb::Rowset rs = cmd.Execute();
        if (rs.MoveNext() == S_OK) {
            Counter1 = rs.GetI4(1);
            Counter2 = rs.GetI4(2);
            Counter3 = rs.GetI4(3);
            Counter4 = rs.GetI4(4);
            Counter5 = rs.GetI4(5);
        }
        return true;
    });
}

QString CDBStatistic::GetFormatted(long value) const
{
    return CNumPattern(QStringLiteral("(g)#")).Format(double(value));
}

long DB_ProtocolSize()
{
    return DbReported(0L, [] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{? = call bp_log_size}"));
        cmd.Execute();
        return long(cmd.GetOutputI4(1));
    });
}

bool DB_ClearProtocolNow()
{
    return DB_ExecProcNoParams(u"{call bp_log_clearnow}");
}

bool DBC_UPDATES_QUERY::QueryAll()
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral(" {call bp_updates_prm}"));
        oledb::Rowset rs = cmd.Execute();
        // One buffer serves all rows, so OnRow must copy what it wants to keep after it returns.
        UPDATES_PRM_INFO row;
        while (rs.MoveNext() == S_OK) {
            rs.GetWStr(1, row.Name);
            rs.GetWStr(2, row.Text);
            row.Number = rs.GetI4(3);
            // An empty name has no last character to look at, so its row is skipped.
            const qsizetype len = qsizetype(row.Name.length());
            if (len == 0)
                continue;
            const char16_t last = row.Name.c_str()[len - 1];
            // The slot is the last character's digit: "CONFIG_VERSION2" gives 2, and a name ending
            // in a letter gives 0.
            row.Index = last >= u'0' && last <= u'9' ? long(last - u'0') : 0;
            OnRow(&row);
        }
        return true;
    });
}

bool DB_SetUpdateVersion(const QString& name, long version)
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_updates_setversion} ?,?"));
        cmd.SetWStr(1, name, 256);
        cmd.SetI4(2, qint32(version));
        cmd.Execute();
        return true;
    });
}
