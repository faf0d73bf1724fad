/*
 * Loads, saves, lists and rearranges report definitions through stored procedures, and converts
 * between element kinds and the codes kept in RepX. A full record is read or written as a whole,
 * and the object changes only after the call has succeeded. DB_CreateNewExternal builds a full
 * record from a short one and saves that, while the list query turns the kind it is asked for into
 * a code before it calls the book.
 */
#include "data/reports/reportdefs.h"

#include "data/session/executors.h"
#include "data/session/record.h"
#include "data/session/rowquery.h"
#include "database/reports/records.h"

namespace {

DB_RECORD_READER(readRow, SHORT_REPORT_INFO, ZDB_REPORT_ROW_RECORD)
DB_RECORD_READER(readCard, FULL_REPORT_INFO, ZDB_REPORT_CARD_RECORD)
DB_RECORD_BINDER(bindCard, FULL_REPORT_INFO, ZDB_REPORT_CARD_RECORD)

// The code of each kind 0 to 7, in the order of the kinds.
constexpr short kCodes[] = {4, 0, 1, 2, 6, 5, 7, 8};
// Added to a code to mean every element of the kind, so the plain codes must stay below 100.
constexpr int kForEvery = 100;
constexpr ElementType kFavorites = ElementType(39);

} // namespace

short SHORT_REPORT_INFO::ElementType2RepX(ElementType kind)
{
    // The bounds must match the length of kCodes. The answer for other kinds is -1 because 0 is a
    // real code.
    return kind >= 0 && kind < 8 ? kCodes[kind] : -1;
}

ElementType SHORT_REPORT_INFO::RepX2ElementType(short code)
{
    // 106 first becomes 6, which stands at index 4 of kCodes, so the result is kind 4; code 3
    // stands nowhere and gives -1.
    if (code >= kForEvery)
        code -= kForEvery;
    for (int kind = 0; kind < 8; ++kind)
        if (kCodes[kind] == code)
            return ElementType(kind);
    return ElementType(-1);
}

bool SHORT_REPORT_INFO::DB_CreateNewExternal(const QString& path, long)
{
    FULL_REPORT_INFO full;
    // The ID goes along, and 0 is what marks a new definition for DB_Save, so it must be 0 here
    // for a new one to be stored.
    full.ID = ID;
    full.Name = Name.toQString(); // the fields keep at most 255 characters
    full.Memo = Memo.toQString();
    full.Type = Type;
    full.RepX = RepX;
    full.KindID = KindID;
    full.FilePath = path;
    if (!full.DB_Save())
        return false;
    ID = full.ID;
    return true;
}

bool SHORT_REPORT_INFO::DB_MultForAll(long id)
{
    return DB_ExecProcId(u"{call bp_report_mult} ? ", id);
}

int FULL_REPORT_INFO::DB_Load()
{
    if (ID == 0)
        return 0;
    return DbReported(int(LoadResultFailed), [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_report_get} ?"));
        cmd.SetI4(1, qint32(ID));
        oledb::Rowset rs = cmd.Execute();
        if (rs.MoveNext() != S_OK)
            return int(LoadResultNoRow);
        // Read into a separate record, so that a read that throws halfway leaves this one whole.
        FULL_REPORT_INFO loaded;
        readCard(rs, loaded);
        *this = loaded;
        return int(LoadResultLoaded);
    });
}

bool FULL_REPORT_INFO::DB_Save()
{
    // The returned id lands in this copy, so ID can be kept when the save fails. The fields bind
    // from 2, as parameter 1 is the return value.
    long id = ID;
    if (!DB_RunSave(QStringLiteral("{? = call bp_report_update} ?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?"), id,
                    [&](oledb::Command& cmd) { bindCard(cmd, 2, *this); }))
        return false;
    if (id == 0)
        return false; // the book gave no id: ID stays what it was
    ID = id;
    return true;
}

bool DBC_REPORT_QUERY::Query(ElementType kind, long id, int)
{
    // Stays 0 for favorites, whose procedure still takes two parameters, with the folder in the
    // second.
    short code = 0;
    QString text;
    if (kind == kFavorites) {
        text = QStringLiteral("{call bp_repfav_load} ?, ?");
    } else {
        // Kinds 8 to 11 pass this test but have no code, so the check after the lookup refuses
        // them: kind 9 gives -1 and then false.
        if (kind < 0 || kind > 11)
            return false;
        code = SHORT_REPORT_INFO::ElementType2RepX(kind);
        if (code < 0)
            return false;
        text = QStringLiteral("{call bp_report_load} ?, ?");
    }
    return DB_RunRowQuery(
        text,
        [&](oledb::Command& cmd) {
            cmd.SetI2(1, code);
            cmd.SetI4(2, qint32(id));
        },
        [&](const oledb::Rowset& rs) {
            SHORT_REPORT_INFO row;
            readRow(rs, row);
            // Set after readRow, so it holds the id asked for even when the definition is offered
            // for every element; for favorites it is the folder's id.
            row.KindID = id;
            OnRow(row);
        });
}

bool DB_Report_Delete(long id)
{
    return DB_ExecProcId(u" {call bp_report_delete} ?", id);
}

bool DB_Report_Move(long id, long element)
{
    return DB_ExecProcId2(u"{call bp_report_move} ?, ?", id, element);
}

bool DB_Report_Rename(long id, const QString& name)
{
    return DB_ExecProcRename(u"{call bp_report_rename} ?, ?", id, name);
}

bool DB_Report_Copy(long id, long element)
{
    return DB_ExecProcId2(u"{call bp_report_copy} ?, ?", id, element);
}
