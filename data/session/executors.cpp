/*
 * Runs stored procedures from a command text and turns the outcome into a plain value, with
 * DbReported supplying the fallback when a call fails. Most functions pass through call(), which
 * takes a session, lets one lambda bind the parameters and another read the result. Parameters
 * count from 1; where the procedure's own return value is wanted, it holds parameter 1 and the
 * input moves to 2. DB_ExecProcOnSession stays outside call() because its caller supplies the
 * session.
 */
#include "data/session/executors.h"

#include "data/session/oledbexception.h"
#include "data/session/psession.h"

namespace {

QString text(const char16_t* command)
{
    return QString::fromUtf16(command);
}

// Runs `fill` to set the parameters, executes and hands the rowset to `read`.
template <class R, class Fill, class Read>
R call(R failure, const char16_t* command, Fill&& fill, Read&& read, bool report = true)
{
    // R is deduced from `failure`, so a caller's 0L makes the whole call return long.
    return DbReported(
        failure,
        [&]() -> R {
            // Destruction runs in reverse: rowset, then command, then session. `read` must
            // therefore take out what it needs before it returns.
            CPSession ps;
            oledb::Command cmd(ps.GetSession(), text(command));
            fill(cmd);
            oledb::Rowset rs = cmd.Execute();
            return read(cmd, rs);
        },
        report);
}

bool execIds(const char16_t* command, std::initializer_list<long> ids)
{
    return call(
        false, command,
        [&](oledb::Command& cmd) {
            // Ids bind in list order: {7, 9} puts 7 in parameter 1 and 9 in parameter 2.
            int n = 1;
            for (long id : ids)
                cmd.SetI4(n++, qint32(id));
        },
        [](oledb::Command&, oledb::Rowset&) { return true; });
}

// Return value in parameter 1, the id in parameter 2.
long returnValue(const char16_t* command, long id, long failure, bool report = true)
{
    return call(
        failure, command, [&](oledb::Command& cmd) { cmd.SetI4(2, qint32(id)); },
        [](oledb::Command& cmd, oledb::Rowset&) { return long(cmd.GetOutputI4(1)); }, report);
}

} // namespace

bool DB_ExecProcId(const char16_t* command, long id)
{
    return execIds(command, {id});
}
bool DB_ExecProcId2(const char16_t* command, long a, long b)
{
    return execIds(command, {a, b});
}
bool DB_ExecProcId3(const char16_t* command, long a, long b, long c)
{
    return execIds(command, {a, b, c});
}

bool DB_ExecProcRename(const char16_t* command, long id, const QString& name)
{
    return call(
        false, command,
        [&](oledb::Command& cmd) {
            cmd.SetI4(1, qint32(id));
            cmd.SetWStr(2, name.trimmed(), 512);
        },
        [](oledb::Command&, oledb::Rowset&) { return true; });
}

bool DB_ExecProcCanDelete(const char16_t* command, long id, bool report)
{
    // A failure gives a value that is not 0, so the answer is false.
    return returnValue(command, id, -1, report) == 0;
}

long DB_ExecProcReturnValue(const char16_t* command, long id, long failure)
{
    return returnValue(command, id, failure);
}

long DB_ExecProcFindGuid(const char16_t* command, GUID guid)
{
    return call(
        0L, command, [&](oledb::Command& cmd) { cmd.SetGuid(2, guid); },
        [](oledb::Command& cmd, oledb::Rowset&) { return long(cmd.GetOutputI4(1)); });
}

// `out` changes only when a row was read; after LoadResultNoRow or LoadResultFailed it keeps the
// caller's value.
LoadResult DB_ExecProcLoadLong(const char16_t* command, long id, long& out)
{
    return call(
        LoadResultFailed, command, [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(id)); },
        [&](oledb::Command&, oledb::Rowset& rs) {
            if (rs.MoveNext() != S_OK)
                return LoadResultNoRow;
            out = rs.GetI4(1);
            return LoadResultLoaded;
        });
}

// A 0 may be the stored value, a missing row or a failure; DB_ExecProcLoadLong tells them apart.
long DB_ExecProcGetLong(const char16_t* command, long id)
{
    long value = 0;
    return DB_ExecProcLoadLong(command, id, value) == LoadResultLoaded ? value : 0;
}

LoadResult DB_ExecProcLoadPair(const char16_t* command, long a, long b, int& out1, long& out2)
{
    return call(
        LoadResultFailed, command,
        [&](oledb::Command& cmd) {
            cmd.SetI4(1, qint32(a));
            cmd.SetI4(2, qint32(b));
        },
        [&](oledb::Command&, oledb::Rowset& rs) {
            if (rs.MoveNext() != S_OK)
                return LoadResultNoRow;
            // out1 is set before column 2 is read, so both outputs count only after
            // LoadResultLoaded.
            out1 = rs.GetI4(1);
            out2 = rs.GetI4(2);
            return LoadResultLoaded;
        });
}

long DB_ExecProcCount(const char16_t* command, long a, long b)
{
    return call(
        0L, command,
        [&](oledb::Command& cmd) {
            cmd.SetI4(1, qint32(a));
            cmd.SetI4(2, qint32(b));
        },
        [](oledb::Command&, oledb::Rowset& rs) { return rs.MoveNext() == S_OK ? long(rs.GetI4(1)) : 0L; });
}

// Takes the first column of the first row, not the procedure's return value as
// DB_ExecProcReturnValue does.
long DB_ExecProcReturnLong(const char16_t* command)
{
    return call(
        0L, command, [](oledb::Command&) {},
        [](oledb::Command&, oledb::Rowset& rs) { return rs.MoveNext() == S_OK ? long(rs.GetI4(1)) : 0L; });
}

QString DB_ExecProcLoadString(const char16_t* command, QString& result)
{
    // `result` is overwritten in every case; a failure or a missing row leaves it empty.
    result = call(
        QString(), command, [](oledb::Command&) {},
        [](oledb::Command&, oledb::Rowset& rs) {
            // Only the end of the rows counts as no row; a failure of the move is raised and reported.
            return rs.MoveNext() == S_OK ? rs.GetWStr(1, 512) : QString();
        });
    return result;
}

// Runs on the caller's session, so the call shares any transaction open there.
bool DB_ExecProcOnSession(const char16_t* command, oledb::Session& session)
{
    return DbReported(false, [&] {
        oledb::Command cmd(session, text(command));
        cmd.Execute();
        return true;
    });
}

bool DB_ExecProcNoParams(const char16_t* command)
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Session& session = ps.GetSession();
        // The inner call reports its own failure and answers false; the outer DbReported covers
        // obtaining the session.
        return DB_ExecProcOnSession(command, session);
    });
}
