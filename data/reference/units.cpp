/*
 * Stores units of measure and the units attached to an entity through the book's stored
 * procedures, and reads both lists back row by row. A save binds the record's members by ordinal
 * and takes generated values back into the record only after the call has succeeded. The list
 * queries fill one row buffer and pass it to the derived class through OnRow.
 */
#include "data/reference/units.h"

#include "data/session/executors.h"
#include "data/session/record.h"
#include "database/reference/records.h"

namespace {

DB_RECORD_READER(readUnit, UNIT_INFO, ZDB_UNIT_RECORD)
DB_RECORD_BINDER(bindUnit, UNIT_INFO, ZDB_UNIT_RECORD)

} // namespace

// --- UNIT_INFO ----------------------------------------------------------------------------------

bool UNIT_INFO::DB_Save()
{
    // Taken before the call, because ID 0 marks a unit not yet stored; only such a unit takes the
    // returned id.
    const bool isNew = ID == 0;
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{? = call bp_unit_update} ?, ?, ?, ?, ?, ?"));
        // Parameter 1 is the procedure's return value, so the record's fields bind from 2.
        cmd.SetOutputI4(1, 0);
        bindUnit(cmd, 2, *this);
        cmd.Execute();
        if (isNew)
            ID = cmd.GetOutputI4(1);
        return true;
    });
}

bool UNIT_INFO::DB_Delete(long id)
{
    return DB_ExecProcId(u"{call bp_unit_delete} ?", id);
}

bool UNIT_INFO::DB_CanDelete(long id)
{
    return DB_ExecProcCanDelete(u"{? = call bp_unit_candelete} ?", id, true);
}

long UNIT_INFO::DB_GetGUID(const ::GUID& guid)
{
    return DB_ExecProcFindGuid(u"{? = call bp_unit_guid} ?", guid);
}

bool DBC_UNIT_QUERY::QueryAll()
{
    UNIT_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call bp_unit_load}"), [](oledb::Command&) {},
        [&](const oledb::Rowset& rs) {
            // OnRow gets a reference it may write to; starting from a blank record keeps such
            // changes out of the next row.
            row = UNIT_INFO();
            readUnit(rs, row);
            OnRow(row);
        });
}

// --- ENT_UNIT_INFO ------------------------------------------------------------------------------

bool ENT_UNIT_INFO::DB_Update()
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_entunit_update} ?,?,?,?,?,?"));
        cmd.SetI4(1, qint32(ID));
        cmd.SetI4(2, qint32(EntID));
        cmd.SetI4(3, qint32(UnitID));
        cmd.SetI4(4, qint32(OrderNo));
        // The coefficient travels as money whatever type the caller filled it with, so that the
        // book reads one scale; a value that is no number travels as NULL and is refused there.
        DB_SetMoneyParam(cmd, 5, Num, false);
        DB_SetMoneyParam(cmd, 6, Denom, false);
        oledb::Rowset rs = cmd.Execute();
        // The procedure must answer with a row holding id and position; a missing row is raised as
        // an error here, before any member has changed.
        if (rs.MoveNext() != S_OK)
            AfxThrowOLEDBException(nullptr, oledb::IID_ICommand);
        // Both columns are read before either member is written, so a read that throws cannot
        // leave a new ID beside an old OrderNo.
        const long id = rs.GetI4(1), orderNo = rs.GetI4(2);
        ID = id;
        OrderNo = orderNo;
        return true;
    });
}

bool ENT_UNIT_INFO::DB_Delete(long id)
{
    return DB_ExecProcId(u"{call bp_entunit_delete} ?", id);
}

bool ENT_UNIT_INFO::DB_Swap(long id1, long id2)
{
    return DB_ExecProcId2(u"{call bp_entunit_swap} ?,?", id1, id2);
}

bool DBC_ENTUNIT_QUERY::QueryEntity(long entityId)
{
    ENT_UNIT_INFO row;
    return DB_RunRowQuery(
        QStringLiteral("{call bp_entunit_load} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(entityId)); },
        [&](const oledb::Rowset& rs) {
            row = ENT_UNIT_INFO();
            row.EntID = entityId;
            row.ID = rs.GetI4(1);
            row.UnitID = rs.GetI4(2);
            row.OrderNo = rs.GetI4(3);
            rs.GetVariant(4, &row.Num);
            rs.GetVariant(5, &row.Denom);
            OnRow(row);
        });
}
