// The payroll's tree of jobs.

#include "data/payroll/jobs.h"

#include "data/session/rowquery.h"

// Asks the database for the jobs under a tree path and passes each row to the virtual OnRow. One
// record serves all rows, so a handler must copy whatever it wants to keep.
bool DBC_JOB_TREE::Query(QUERY_TREE& query)
{
    JOB_TREE_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call pp_job_tree} ?,?,?,?,?,?,?,?"),
        [&](oledb::Command& cmd) { DB_SetTreePathParams(cmd, 1, query); },
        [&](const oledb::Rowset& rs) {
            row.ID = rs.GetI4(1);
            row.ParentID = rs.GetI4(2);
            row.Type = rs.GetI2(3);
            rs.GetWStr(4, row.Name);
            rs.GetWStr(5, row.Text2);
            rs.GetWStr(6, row.Text3);
            rs.GetWStr(7, row.Text4);
            row.Long1 = rs.GetI4(8);
            OnRow(&row);
        });
}
