/*
 * Manages attachment records through stored procedures: loading an owner's list, creating, saving,
 * renaming, moving, copying and deleting. Calls on a single attachment pass its id, while DB_Copy2
 * and DB_External_Move2 work on whole owners and share one helper that sends a kind and two ids.
 * Only the record and its file name are handled; no file is opened.
 */
#include "data/documents/externals.h"

#include "data/session/executors.h"
#include "data/session/record.h"
#include "data/session/rowquery.h"
#include "database/documents/records.h"

namespace {

DB_RECORD_READER(readExternal, SHORT_EXTERNAL_INFO, ZDB_EXTERNAL_RECORD)
DB_RECORD_BINDER(bindExternal, SHORT_EXTERNAL_INFO, ZDB_EXTERNAL_RECORD)

// A call with the kind (short) and two ids, reading no rows.
bool execKindAndIds(const QString& text, ElementType kind, long source, long target)
{
    // The row runner is used just for its parameter setting and error result, hence the empty row
    // handler.
    return DB_RunRowQuery(
        text,
        [&](oledb::Command& cmd) {
            cmd.SetI2(1, qint16(kind));
            cmd.SetI4(2, qint32(source));
            cmd.SetI4(3, qint32(target));
        },
        [](const oledb::Rowset&) {});
}

} // namespace

bool SHORT_EXTERNAL_INFO::DB_Save()
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_external_save} ?,?,?,?"));
        // The id is not set separately here, so this binder has to fill all four places, the id
        // included.
        bindExternal(cmd, 1, *this);
        cmd.Execute();
        return true;
    });
}

bool SHORT_EXTERNAL_INFO::DB_Copy2(ElementType kind, long source, long target)
{
    return execKindAndIds(QStringLiteral("{call bp_external_copy2} ?, ?, ?"), kind, source, target);
}

bool SHORT_EXTERNAL_INFO::DB_MultForAll(long id)
{
    return DB_ExecProcId(u"{call bp_external_mult} ? ", id);
}

bool DB_External_Load(ElementType kind, long owner, CGArray<SHORT_EXTERNAL_INFO>& result)
{
    return DB_RunRowQuery(
        QStringLiteral("{call bp_external_load} ?,?"),
        [&](oledb::Command& cmd) {
            cmd.SetI2(1, qint16(kind));
            cmd.SetI4(2, qint32(owner));
        },
        [&](const oledb::Rowset& rs) {
            SHORT_EXTERNAL_INFO row;
            readExternal(rs, row);
            // Rows are added as they arrive, so a failure partway can leave some of them in the
            // array although the result is false.
            result.Add(row);
        });
}

bool DB_External_CreateNew(short type, long owner, SHORT_EXTERNAL_INFO& record)
{
    // Cleared first so that a failed creation cannot leave an earlier id that looks like the new
    // one.
    record.ID = 0;
    return DB_RunSave(QStringLiteral("{? = call bp_external_create} ?,?,?,?"), record.ID, [&](oledb::Command& cmd) {
        // Sent unchanged, so the caller adds the 100 for a shared attachment: kind 5 becomes 105.
        cmd.SetI2(2, type);
        cmd.SetI4(3, qint32(owner));
        cmd.SetWStr(4, record.Name.toQString(), record.Name.kBytes);
        cmd.SetWStr(5, record.FileName.toQString(), record.FileName.kBytes);
    });
}

bool DB_External_Rename(long id, const QString& name)
{
    return DB_ExecProcRename(u"{call bp_external_rename} ?, ?", id, name);
}

bool DB_External_Move(long id, long target)
{
    return DB_ExecProcId2(u"{call bp_external_move} ?, ?", id, target);
}

bool DB_External_Copy(long id, long target)
{
    return DB_ExecProcId2(u"{call bp_external_copy} ?, ?", id, target);
}

bool DB_External_Delete(long id)
{
    return DB_ExecProcId(u"{call bp_external_delete} ?", id);
}

bool DB_External_Move2(ElementType kind, long source, long target)
{
    return execKindAndIds(QStringLiteral("{call bp_external_move2} ?, ?, ?"), kind, source, target);
}
