// Payroll templates.

#include "data/payroll/ptemplates.h"

#include "data/session/executors.h"
#include "data/session/record.h"
#include "database/payroll/records.h"

namespace {

// Loads, saves and deletes payroll templates, edits their method codes and lists them as a tree.
// The macros build one reader and one binder from the same record definition; loading and the tree
// query share the reader, and saving uses the binder. The list queries refill a single record for
// every row, so a callback must copy what it keeps.
DB_RECORD_READER(readTemplate, SHORT_PTEMPLATE_INFO, ZDB_PTEMPLATE_RECORD)
DB_RECORD_BINDER(bindTemplate, SHORT_PTEMPLATE_INFO, ZDB_PTEMPLATE_RECORD)

} // namespace

bool SHORT_PTEMPLATE_INFO::DB_Load()
{
    const long id = ID;
    bool first = true;
    return DB_RunRowQuery(
        QStringLiteral(" {call pp_ptempl_load} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(id)); },
        [&](const oledb::Rowset& rs) {
            // The procedure's later rows are ignored, so the record is replaced at most once.
            if (!first)
                return;
            first = false;
            // Reading into a fresh record gives any field the reader does not set its default,
            // instead of leaving a value from before the load.
            SHORT_PTEMPLATE_INFO row;
            readTemplate(rs, row);
            *this = row;
        });
}

bool SHORT_PTEMPLATE_INFO::DB_Update()
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call pp_ptempl_save} ?,?,?,?,?,?,?,?,?"));
        // Binding starts at marker 1, so the binder accounts for the nine markers of the call.
        bindTemplate(cmd, 1, *this);
        cmd.Execute();
        return true;
    });
}

bool SHORT_PTEMPLATE_INFO::DB_Delete(long id)
{
    return DB_ExecProcId(u"{call pp_ptempl_delete} ?", id);
}

bool SHORT_PTEMPLATE_INFO::DB_AddMethod(long id, long code)
{
    return DB_ExecProcId2(u" {call pp_ptempl_methods_add} ?, ?", id, code);
}

bool SHORT_PTEMPLATE_INFO::DB_RemoveMethod(long id, long code)
{
    return DB_ExecProcId2(u" {call pp_ptempl_methods_delete} ?, ?", id, code);
}

bool DBC_PTEMPLATE_TREE::Query(QUERY_TREE& query)
{
    SHORT_PTEMPLATE_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call pp_ptempl_tree} ?,?,?,?,?,?,?,?"),
        [&](oledb::Command& cmd) { DB_SetTreePathParams(cmd, 1, query); },
        [&](const oledb::Rowset& rs) {
            readTemplate(rs, row);
            OnTemplateRow(&row);
        });
}

bool DBC_PTEMPLATE_METHODS::QueryForTemplate(long id)
{
    PTEMPLATE_METHOD_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call pp_ptempl_methods} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(id)); },
        [&](const oledb::Rowset& rs) {
            row.ID = rs.GetI4(1);
            // Only the two ids are read, so the texts and LongA keep their constructed values in
            // every row.
            row.SecondID = rs.GetI4(2);
            OnMethodRow(&row);
        });
}
