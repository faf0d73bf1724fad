/*
 * Loads, saves, deletes and lists autonumbering rules through stored procedures, with one reader
 * and one binder mapping the record's fields for all of them.
 */
#include "data/operations/autonum.h"

#include "data/session/executors.h"
#include "data/session/hooks.h"
#include "data/session/messages.h"
#include "data/session/record.h"
#include "database/operations/records.h"

namespace {

DB_RECORD_READER(readRule, FORM_AUTONUM_INFO, ZDB_AUTONUM_RECORD)
DB_RECORD_BINDER(bindRule, FORM_AUTONUM_INFO, ZDB_AUTONUM_RECORD)

} // namespace

bool FORM_AUTONUM_INFO::DB_Load()
{
    bool found = false;
    const bool ok = DB_RunRowQuery(
        QStringLiteral("{call bp_autonum_load} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(ID)); },
        [&](const oledb::Rowset& rs) {
            if (found)
                return;
            // The row is read into a separate record and copied only when complete, so a read that
            // fails midway leaves the caller's record as it was.
            FORM_AUTONUM_INFO row;
            readRule(rs, row);
            *this = row;
            found = true;
        });
    // A failed query has already been reported, so the message is only for a query that ran and
    // gave no row.
    if (ok && !found)
        DbShowMessage(DbLoadString(IDS_DB_ELEMENT_NOT_FOUND), DbMessageIcon::Warning);
    return ok && found;
}

bool FORM_AUTONUM_INFO::DB_Save()
{
    // Place 1 receives the returned id, so the rule's fields are bound from place 2.
    return DB_RunSave(QStringLiteral("{? = call bp_autonum_update} ?, ?, ?, ?, ?"), ID,
                      [&](oledb::Command& cmd) { bindRule(cmd, 2, *this); });
}

bool FORM_AUTONUM_INFO::DB_Delete()
{
    return DB_ExecProcId(u" {call bp_autonum_delete} ?", ID);
}

bool DBC_AUTONUM_QUERY::LoadAll()
{
    FORM_AUTONUM_INFO row;
    return DB_RunRowQuery(
        QStringLiteral("{call bp_autonum_loadall}"), [](oledb::Command&) {},
        [&](const oledb::Rowset& rs) {
            // The buffer is shared by all rows and is reset so that nothing of the previous rule
            // remains in it.
            row = FORM_AUTONUM_INFO();
            readRule(rs, row);
            OnRow(row);
        });
}
