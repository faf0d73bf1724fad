/*
 * Stores menu actions and named user parameters through the book's procedures, with arguments
 * bound by position. Actions are written from MENU_ACTION_INFO and come back row by row through
 * OnRow. A parameter is one typed value: DB_SetUserParam sends a type code beside four value
 * fields, and DB_GetUserParam uses that code to choose the field to read, so the two must agree on
 * codes and order.
 */
#include "data/access/menuactions.h"

#include "data/session/executors.h"
#include "data/session/oledbexception.h"
#include "data/session/psession.h"
#include "platform/oledb/command.h"
#include "platform/core/currency.h"
#include "platform/core/datetime.h"

bool MENU_ACTION_INFO::DB_Update()
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{? = call bp_menuaction_update} ?, ?, ?"));
        cmd.SetOutputI4(1, 0);
        cmd.SetI4(2, qint32(ID));
        cmd.SetWStr(3, Caption, 102, true);
        cmd.SetWStr(4, Action, 512, true);
        cmd.Execute();
        // The id the procedure returns replaces the one sent; when Execute throws, ID keeps its
        // former value.
        ID = cmd.GetOutputI4(1);
        return true;
    });
}

bool MENU_ACTION_INFO::DB_Delete(long id)
{
    return DB_ExecProcId(u" {call bp_menuaction_delete} ?", id);
}

bool MENU_ACTION_INFO::DB_Swap(long first, long second)
{
    return DB_ExecProcId2(u"{call bp_menuaction_swap} ?,?", first, second);
}

bool MENU_ACTION_INFO::DB_Level(long id, long level)
{
    return DB_ExecProcId2(u"{call bp_menuaction_level} ?,?", id, level);
}

bool DBC_MENU_ACTIONS::QueryAll()
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_menuaction_load}"));
        oledb::Rowset rs = cmd.Execute();
        while (rs.MoveNext() == S_OK) {
            MENU_ACTION_INFO row;
            row.ID = rs.GetI4(1);
            row.Number = rs.GetI4(2);
            rs.GetWStr(3, row.Caption);
            rs.GetWStr(4, row.Action);
            row.Level = rs.GetI4(5);
            OnRow(row);
        }
        return true;
    });
}

namespace {

// These codes are saved with each parameter, so changing one would make values already stored
// unreadable under their type.
constexpr qint16 kInteger = VT_I4, kMoney = VT_CY, kDate = VT_DATE, kText = VT_BSTR;

bool zeroOrInvalidMoney(const VARIANT& v)
{
    // The type is tested first because cyVal shares its memory with the other values of the
    // VARIANT. A zero sum counts as no value and is bound as null.
    return v.vt != VT_CY || v.cyVal.int64 == 0;
}

bool zeroOrInvalidDate(const VARIANT& v)
{
    // Day 0 of an OLE date, 30 December 1899, counts as no date.
    return v.vt != VT_DATE || v.date == 0 || COleDateTime(v.date).GetStatus() != COleDateTime::valid;
}

} // namespace

void DB_SetUserParam(const QString& name, const COleVariant& value)
{
    qint16 type = qint16(value.vt);
    QString text;
    qint32 integer = 0;
    // All six arguments are bound on each call, so the fields that do not match the type need
    // these empty values.
    COleVariant money = COleVariant::Null(), date = COleVariant::Null();
    switch (value.vt) {
    case VT_BSTR:
        // The length comes from the BSTR itself, which also gives 0 for a null string; text beyond
        // 254 characters is cut.
        text =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(value.bstrVal), SysStringLen(value.bstrVal)).left(254);
        break;
    case VT_CY: money = value; break;
    case VT_DATE: date = value; break;
    case VT_I4: integer = value.lVal; break;
    case VT_I2:
        integer = value.iVal;
        // DB_GetUserParam knows no short integers, so a VT_I2 of 7 is stored as VT_I4 and comes
        // back as a LONG of 7.
        type = kInteger;
        break;
    // Another type sends its code with no value, and reading it back gives Null.
    default: break;
    }
    DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_usrprm_set} ?, ?, ?, ?, ?, ?"));
        cmd.SetWStr(1, name.left(254), 512);
        cmd.SetI2(2, type);
        cmd.SetWStr(3, text, 512, true);
        cmd.SetVariant(4, money, zeroOrInvalidMoney(money) ? oledb::DBSTATUS_S_ISNULL : oledb::DBSTATUS_S_OK);
        cmd.SetI4(5, integer, true);
        cmd.SetVariant(6, date, zeroOrInvalidDate(date) ? oledb::DBSTATUS_S_ISNULL : oledb::DBSTATUS_S_OK);
        cmd.Execute();
        return true;
    });
}

COleVariant DB_GetUserParam(const QString& name)
{
    COleVariant result = COleVariant::Null();
    DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_usrprm_load} ?"));
        // Cut to the same 254 characters as when stored, so an overlong name still finds its row.
        cmd.SetWStr(1, name.left(254), 512);
        oledb::Rowset rs = cmd.Execute();
        if (rs.MoveNext() != S_OK)
            return true;
        VARIANT v{};
        // Result columns sit one place before the arguments of DB_SetUserParam, since the name is
        // not returned: type 1, text 2, money 3, integer 4, date 5.
        switch (rs.GetI2(1)) {
        case kInteger: result = COleVariant(LONG(rs.GetI4(4))); break;
        case kMoney:
            rs.GetVariant(3, &v);
            result.Clear();
            // Attach takes over the contents of v without copying, so v must not be cleared
            // afterwards.
            result.Attach(v);
            break;
        case kDate:
            rs.GetVariant(5, &v);
            result.Clear();
            result.Attach(v);
            break;
        case kText: result = COleVariant(rs.GetWStr(2, 512)); break;
        default: break;
        }
        return true;
    });
    return result;
}
