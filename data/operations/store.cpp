/*
 * Runs stored procedures on single operations, the recycle bin and folder moves, and turns their
 * failures into return values. The two record loads share one template, which takes the call text
 * and a row reader. Calls that need just one id go through the shared executors. The rest build
 * their own command inside DbReported, whose first argument is what the caller gets after a
 * failure.
 */
#include "data/operations/store.h"

#include "data/session/datasource.h"
#include "data/session/executors.h"
#include "data/session/record.h"
#include "database/operations/records.h"

namespace {

DB_RECORD_READER(readProps, OPERATION_PROP_INFO, ZDB_OPERATION_PROP_RECORD)
DB_RECORD_READER(readTrash, OPERATION_TRASH_INFO, ZDB_OPERATION_TRASH_RECORD)
DB_RECORD_READER(readCurrency, TRANSACTION_INFO::TRANS_CY_INFO, ZDB_TRANS_CURRENCY_RECORD)

long myCompany()
{
    return extGetIDataSource()->SysParams.MyCompany;
}

// Runs the load of one record by its id: with a row, the record is replaced by a fresh one that
// keeps the id and takes the row.
template <class Record, class Read>
LoadResult loadById(const QString& text, Record& record, Read&& read)
{
    return DbReported(LoadResultFailed, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), text);
        cmd.SetI4(1, qint32(record.ID));
        oledb::Rowset rs = cmd.Execute();
        if (rs.MoveNext() != S_OK)
            return LoadResultNoRow;
        Record row;
        row.ID = record.ID;
        read(rs, row);
        // The row is read into a fresh record and assigned last, so a reader that throws halfway
        // leaves the caller's record as it was. Fields the reader does not set return to their
        // defaults.
        record = row;
        return LoadResultLoaded;
    });
}

} // namespace

LoadResult OPERATION_PROP_INFO::DB_Load()
{
    return loadById(QStringLiteral("{call bp_opprop_load} ?"), *this, readProps);
}

bool OPERATION_PROP_INFO::DB_Save()
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_opprop_save} ?,?,?,?,?"));
        cmd.SetI4(1, qint32(ID));
        // The procedure takes name, tag, memo, which is not the field order of the struct.
        cmd.SetWStr(2, Name, 512, true);
        cmd.SetWStr(3, Tag, 102, true);
        cmd.SetWStr(4, Memo, 512, true);
        // All three texts are sent each time and this mask picks those to write: with 0x4 the memo
        // is stored.
        cmd.SetI4(5, qint32(ChangeFlags));
        cmd.Execute();
        return true;
    });
}

LoadResult OPERATION_TRASH_INFO::DB_Load()
{
    return loadById(QStringLiteral("{call bp_trash_info} ?"), *this, readTrash);
}

bool DBC_TRANS_CY::QueryTrans(long transactionId)
{
    TRANSACTION_INFO::TRANS_CY_INFO row;
    return DB_RunRowQuery(
        QStringLiteral("{call bp_trans_loadcy} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(transactionId)); },
        [&](const oledb::Rowset& rs) {
            // The handler gets a mutable reference to this one buffer, so it is reset to keep its
            // edits, or values of the previous row, out of the next.
            row = TRANSACTION_INFO::TRANS_CY_INFO();
            readCurrency(rs, row);
            OnRow(row);
        });
}

bool DB_Operation_ToTrash(long id)
{
    // An id of 0 gives false without calling the database.
    return id != 0 && DB_ExecProcId(u"{call bp_trash_delete} ?", id);
}

bool DB_Operation_FromTrash(long id)
{
    return id != 0 && DB_ExecProcId(u"{call bp_trash_restore} ?", id);
}

bool DB_Operation_RemoveFromTrash(long id)
{
    return id != 0 && DB_ExecProcId(u"{call bp_trash_remove} ?", id);
}

bool DB_TrashEmpty()
{
    // The parameter is the own company, not an operation.
    return DB_ExecProcId(u"{call bp_trash_empty} ?", myCompany());
}

bool DB_IsTrashEmtpy()
{
    // A failure, or no answer, must not pass for an empty bin.
    long count = 0;
    return DB_ExecProcLoadLong(u"{ call bp_trash_isemtpy} ?", myCompany(), count) == LoadResultLoaded && count == 0;
}

bool DB_Operation_Move(const std::vector<long>& ids, long folderId)
{
    // Declared outside the guarded lambda so that the same session is still there for the
    // rollback.
    CPSession ps;
    const bool ok = DbReported(false, [&] {
        oledb::Session& session = ps.GetSession();
        if (!ps.BeginTransaction())
            throw oledb::Exception(E_FAIL, oledb::IID_ITransaction,
                                   QStringLiteral("The transaction could not be started."));
        oledb::Command cmd(session, QStringLiteral("{call bp_operation_move} ?,?"));
        // One command serves all ids, with both parameters bound again each time. An empty list
        // commits nothing and returns true.
        for (long id : ids) {
            cmd.SetI4(1, qint32(id));
            cmd.SetI4(2, qint32(folderId));
            cmd.Execute();
        }
        if (!ps.CommitTransaction())
            throw oledb::Exception(E_FAIL, oledb::IID_ITransaction,
                                   QStringLiteral("The transaction could not be committed."));
        return true;
    });
    // The failure may come before a transaction is open, for example from GetSession; then there
    // is nothing to roll back.
    if (!ok && ps.nesting() > 0)
        ps.Rollback();
    return ok;
}

long DB_Operation_GetFolder(long id)
{
    return DB_ExecProcReturnValue(u"{? = call bp_operation_getfolder} ?", id);
}

bool DB_Operation_Autonum(long ruleId, QString& number)
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral(" {call bp_operation_autonum} ?"));
        cmd.SetI4(1, qint32(ruleId));
        oledb::Rowset rs = cmd.Execute();
        // No row still counts as success, with an empty number. After a failure the caller's text
        // is untouched.
        number = rs.MoveNext() == S_OK ? rs.GetWStr(1, 512) : QString();
        return true;
    });
}

QString DB_Operation_Autonum(long ruleId)
{
    QString number;
    // The result is dropped, so a failure and a rule without a number both come back empty.
    DB_Operation_Autonum(ruleId, number);
    return number;
}

long SHORT_OPERATION_INFO::DB_GetGUID(const ::GUID& guid)
{
    return DB_ExecProcFindGuid(u"{? = call bp_operation_guid} ?", guid);
}

bool SHORT_OPERATION_INFO::DB_SetXStatus(long id, const QString& status)
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_operation_setxstatus} ?,?"));
        cmd.SetI4(1, qint32(id));
        cmd.SetWStr(2, status, 8, true); // three characters
        cmd.Execute();
        return true;
    });
}
