// Employees' properties with their dated history.

#include "data/payroll/props.h"

#include "data/payroll/payrollframe.h"
#include "data/values/facts.h"

namespace {

// Deletes, stores and reads dated property values through stored procedures. A value without a
// valid day is written and deleted under kNoDay, so both operations reach the same entry, and
// QueryAllFacts turns that day back into a null date. DB_TYPED_VALUE carries a value between its
// VARIANT and its typed columns, with valueType giving the type to use. The queries refill one
// record or value for every row, so a callback must copy what it keeps.
constexpr long kEmployeeKind = 2;

// The day under which the book keeps a value without a day.
const COleDateTime kNoDay(1900, 1, 1, 0, 0, 0);

unsigned short valueType(long type)
{
    // A code of 105 gives 5, while 100 itself stays 100 because the comparison is strict.
    return static_cast<unsigned short>(type > 100 ? type - 100 : type);
}

// The call text of a kind-bound operation: only employees have one; any other kind gets an empty
// text, whose command fails and is reported like any failure of the book.
QString employeeText(const FullElementType& key, const char16_t* text)
{
    return key.Type == kEmployeeKind ? QString::fromUtf16(text) : QString();
}

VARIANT dateVariant(const COleDateTime& date)
{
    // The braces zero the whole VARIANT before its type and date are set. A plain date owns no
    // memory, so the result needs no clearing.
    VARIANT v{};
    v.vt = VT_DATE;
    v.date = date.m_dt;
    return v;
}

} // namespace

bool PROP_INFO::DB_Delete(FullElementType key, long property, const COleDateTime& date)
{
    // An invalid or null date has to become the day DB_Save would have used, or the delete would
    // look for a different entry.
    const COleDateTime day = date.GetStatus() == COleDateTime::valid ? date : kNoDay;
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), employeeText(key, u"{call pp_agent_prop_delete} ?, ?, ?"));
        cmd.SetI4(1, qint32(key.ID));
        cmd.SetI4(2, qint32(property));
        cmd.SetVariant(3, dateVariant(day));
        cmd.Execute();
        return true;
    });
}

bool PROP_INFO::DB_Save(FullElementType key)
{
    const COleDateTime oldest(1000, 1, 1, 0, 0, 0);
    // The number 0.0 is 30 December 1899 in OLE dates, which a default date holds with a valid
    // status, so the status check alone would not catch it.
    const bool noDay = Date.GetStatus() != COleDateTime::valid || Date.m_dt == 0.0 || Date.m_dt == oldest.m_dt;
    const COleDateTime day = noDay ? kNoDay : Date;
    DB_TYPED_VALUE typed;
    typed.SetVariant(valueType(Type), Value, true);
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), employeeText(key, u"{call pp_agprop_update} ?, ?, ?, ?, ?, ?, ?, ?"));
        cmd.SetI4(1, qint32(PropID));
        cmd.SetI4(2, qint32(key.ID));
        cmd.SetVariant(3, dateVariant(day));
        // The first three markers are taken by the property, the element and the day, which leaves
        // markers 4 to 8 for the typed value.
        typed.Bind(cmd, 4);
        cmd.Execute();
        return true;
    });
}

bool DBC_PROPS::QueryAllFacts(FullElementType key, long property, long type)
{
    PROP_INFO row;
    DB_TYPED_VALUE typed;
    return DB_RunRowQuery(
        employeeText(key, u"{call pp_agent_props_all} ?, ?"),
        [&](oledb::Command& cmd) {
            cmd.SetI4(1, qint32(key.ID));
            cmd.SetI4(2, qint32(property));
        },
        [&](const oledb::Rowset& rs) {
            row.Date = PayrollDate(rs, 1);
            // Only the exact midnight of kNoDay counts as no day; another time on 1 January 1900
            // stays a real date.
            if (row.Date.GetStatus() == COleDateTime::valid && row.Date.m_dt == kNoDay.m_dt)
                row.Date.SetStatus(COleDateTime::null);
            row.PropID = rs.GetI4(2);
            typed.Read(rs, 3);
            // The rows bring no type of their own here, so the caller's type decides how the value
            // is read, and row.Type stays 0.
            typed.GetVariant(valueType(type), row.Value, true);
            NextName(row);
        });
}

bool DBC_PROPS::QueryProps(FullElementType key, const COleDateTime& date)
{
    PROP_INFO row;
    DB_TYPED_VALUE typed;
    return DB_RunRowQuery(
        employeeText(key, u"{call pp_agent_props} ?, ?, ?"),
        [&](oledb::Command& cmd) {
            // The subtype goes first and the element second, the reverse of what the names of the
            // key might suggest.
            cmd.SetI4(1, qint32(key.Extra));
            cmd.SetI4(2, qint32(key.ID));
            cmd.SetVariant(3, dateVariant(date));
        },
        [&](const oledb::Rowset& rs) {
            row.ID = rs.GetI4(1);
            rs.GetWStr(2, row.Text1);
            row.PropID = rs.GetI4(3);
            row.Type = rs.GetI2(4);
            rs.GetWStr(5, row.Name);
            row.Date = PayrollDate(rs, 6);
            typed.Read(rs, 7);
            // The type must be read from column 4 before this line, since it selects how the
            // columns from 7 on are turned into a value.
            typed.GetVariant(valueType(row.Type), row.Value, true);
            row.Long1 = rs.GetI4(12);
            row.Long2 = rs.GetI4(13);
            rs.GetWStr(14, row.String1);
            rs.GetWStr(15, row.String2);
            rs.GetWStr(16, row.Text2);
            NextName(row);
        });
}

bool DBC_PROP_HISTORY::QueryHistory(FullElementType key, long property, unsigned short type)
{
    DB_TYPED_VALUE typed;
    COleVariant value;
    return DB_RunRowQuery(
        QStringLiteral("{call pp_prop_history} ?, ?, ?"),
        [&](oledb::Command& cmd) {
            // The kind travels as a parameter, so the text is not bound to employees as the other
            // operations' texts are.
            cmd.SetI4(1, qint32(key.Type));
            cmd.SetI4(2, qint32(property));
            cmd.SetI4(3, qint32(key.ID));
        },
        [&](const oledb::Rowset& rs) {
            typed.Read(rs, 2);
            typed.GetVariant(valueType(type), value, false);
            OnHistoryRow(PayrollDate(rs, 1), value);
        });
}
