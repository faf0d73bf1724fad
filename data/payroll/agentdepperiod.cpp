// The payroll's question to the agents' row source: the workers of a department in a period.

#include "data/reference/agents.h"

#include "data/session/oledbexception.h"
#include "data/session/psession.h"
#include "platform/oledb/command.h"

bool DBC_AGENT_QUERY::QueryDepPeriod(long department, long period)
{
    FULL_AGENT_INFO row;
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call pp_agent_depperiod} ?,?"));
        cmd.SetI4(1, qint32(department));
        cmd.SetI4(2, qint32(period));
        oledb::Rowset rs = cmd.Execute();
        while (rs.MoveNext() == S_OK) {
            DB_ReadAgentSetRow(rs, row);
            OnSetRow(row);
        }
        return true;
    });
}
