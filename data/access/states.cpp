/*
 * Reads and writes document states and, for a named user or group, their action flags and
 * permitted next states. The flag and next-state methods share stateFlag, which sends an op code
 * with the same four parameters and hands the first column of the rows to a callback. DB_Update
 * and QueryAll work on the states themselves. All of these run under DbReported, which turns a
 * failure into false.
 */
#include "data/access/states.h"

#include "data/session/executors.h"
#include "data/session/oledbexception.h"
#include "data/session/psession.h"
#include "platform/oledb/command.h"

namespace {

enum StateOp : qint32 { opGetFlags = 1, opSetFlags = 2, opGetNext = 3, opAddNext = 5, opDeleteNext = 6 };

// " {call bp_state_flag} ?,?,?,?" with the op code; each row's first column goes to onRow.
template <class OnRow>
bool stateFlag(StateOp op, long state, const QString& name, qint32 value, OnRow&& onRow)
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral(" {call bp_state_flag} ?,?,?,?"));
        cmd.SetI4(1, op);
        cmd.SetI4(2, qint32(state));
        cmd.SetWStr(3, name, 102);
        cmd.SetI4(4, value);
        oledb::Rowset rs = cmd.Execute();
        while (rs.MoveNext() == S_OK)
            if (!onRow(rs.GetI4(1)))
                break;
        return true;
    });
}

bool noRows(qint32)
{
    return false;
}

} // namespace

bool STATE_INFO::DB_GetFlags(long state, const QString& name, DWORD& flags)
{
    // Without a row the caller gets 0, whatever flags held before.
    flags = 0;
    return stateFlag(opGetFlags, state, name.left(50), 0, [&](qint32 v) {
        flags = DWORD(v);
        return false;
    });
}

bool STATE_INFO::DB_SetFlags(long state, const QString& name, const DWORD& flags)
{
    return stateFlag(opSetFlags, state, name, qint32(flags), noRows);
}

bool STATE_INFO::DB_GetNextStates(long state, const QString& name, std::vector<long>& next)
{
    // Appends without clearing, so a second call with the same vector doubles the list.
    return stateFlag(opGetNext, state, name, 0, [&](qint32 v) {
        next.push_back(v);
        return true;
    });
}

bool STATE_INFO::DB_AddNext(long state, const QString& name, long nextState)
{
    return stateFlag(opAddNext, state, name, qint32(nextState), noRows);
}

bool STATE_INFO::DB_DeleteNext(long state, const QString& name, long nextState)
{
    return stateFlag(opDeleteNext, state, name, qint32(nextState), noRows);
}

bool STATE_INFO::DB_Delete(long id)
{
    return DB_ExecProcId(u"{call bp_state_delete} ?", id);
}

bool STATE_INFO::DB_Update()
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral(" {call bp_state_update} ?,?,?,?"));
        cmd.SetI4(1, qint32(ID));
        cmd.SetWStr(2, Name, 102);
        // The closing true stores an empty code, and on the next line a zero value, as NULL.
        cmd.SetWStr(3, Code, 102, true);
        cmd.SetI4(4, qint32(Value), true);
        oledb::Rowset rs = cmd.Execute();
        // Without a row ID and Number stay as they were, and the result is still true.
        if (rs.MoveNext() == S_OK) {
            ID = rs.GetI4(1);
            Number = rs.GetI4(2);
        }
        return true;
    });
}

bool DBC_STATES_QUERY::QueryAll()
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral(" {call bp_state_load}"));
        oledb::Rowset rs = cmd.Execute();
        // One object serves every row, so OnRow must copy what it wants to keep.
        STATE_INFO row;
        while (rs.MoveNext() == S_OK) {
            row.ID = rs.GetI4(1);
            rs.GetWStr(2, row.Name);
            rs.GetWStr(3, row.Code);
            row.Value = rs.GetI4(4);
            row.Number = rs.GetI4(5);
            OnRow(row);
        }
        return true;
    });
}
