/*
 * Moves dated, typed values between VARIANTs and stored procedures. On the way in, SetVariant
 * converts one VARIANT into the slot of its type code and Bind sends all five slots; on the way
 * out, Read takes five columns and GetVariant picks the slot that the type code names. Saves and
 * deletes address a value by kind, fact, element and day, while the row sources run a query and
 * call OnRow for each record. The row objects are reused from record to record, so a receiver has
 * to copy what it wants to keep.
 */
#include "data/values/facts.h"

#include "base/foundation/texts.h"
#include "data/session/executors.h"
#include "data/session/hooks.h"
#include "data/session/rowquery.h"

namespace {

// The value converted to the variant type; false when it does not convert.
bool convertTo(const VARIANT& value, VARTYPE type, COleVariant& out)
{
    // The former content goes first, so a failed conversion leaves nothing of an earlier value
    // behind. For VT_I4 the text "12" converts to 12, while "abc" gives false.
    out.Clear();
    return SUCCEEDED(VariantChangeType(&out, &value, 0, type));
}

// A date that is null or invalid becomes 0.0, which VT_DATE reads as 30 December 1899, not as a
// missing day. Callers that need NULL must test the status themselves, as bindFactKey does.
VARIANT dateVariant(const COleDateTime& date)
{
    VARIANT v{};
    v.vt = VT_DATE;
    v.date = date.GetStatus() == COleDateTime::valid ? date.m_dt : 0.0;
    return v;
}

// Fills parameters 1 to 4, the key shared by the update and the delete. Further parameters of a
// command start at 5.
void bindFactKey(oledb::Command& cmd, const FullElementType& owner, long factId, const COleDateTime& date)
{
    cmd.SetI4(1, qint32(owner.Type));
    cmd.SetI4(2, qint32(factId));
    cmd.SetI4(3, qint32(owner.ID));
    // The status is tested here because dateVariant would turn an unset date into day zero, and
    // the value would then be filed under a real day.
    if (date.GetStatus() == COleDateTime::valid)
        cmd.SetVariant(4, dateVariant(date));
    else
        cmd.SetNull(4); // refused by the book: a value needs its day
}

// Chooses the procedure that lists the facts of a kind; nullptr marks a kind without facts. All
// the commands take the same three parameters, so one binder in QueryFacts serves them.
const char16_t* factsCommand(ElementType kind)
{
    switch (int(kind)) {
    case 2: return u"{call bp_agent_facts} ?, ?, ?";
    case 3: return u"{call bp_entity_facts} ?, ?, ?";
    case 4: return u"{call bp_misc_facts} ?, ?, ?";
    case 9: return u"{call bp_document_facts} ?, ?, ?";
    case 11: return u"{call bp_database_facts} ?, ?, ?";
    default: return nullptr;
    }
}

} // namespace

// Shared by the fact and the parameter loaders, which call it when no procedure belongs to the
// kind, before they touch the database.
void DB_ReportNotForKind(ElementType kind)
{
    enum : unsigned { IDS_NOT_FOR_KIND = 49640 }; // %1 the kind's number
    DbShowMessage(extFormatText(IDS_NOT_FOR_KIND, {QString::number(int(kind))}), DbMessageIcon::Warning);
}

// --- DB_TYPED_VALUE ------------------------------------------------------------------------------

void DB_TYPED_VALUE::SetVariant(unsigned short type, const VARIANT& value, bool)
{
    // Only the statuses are reset; Integer, Text and the rest may still hold old content. A slot's
    // value therefore counts only together with its status.
    IntegerStatus = TextStatus = DoubleStatus = DateStatus = CurrencyStatus = kNull;
    if (value.vt == VT_NULL)
        return;
    // Each value is read through a conversion to its code's type: callers pass what they hold (a
    // number typed as text, an integer for a double), and a value is never taken for a type it
    // does not have.
    COleVariant v;
    switch (type) {
    case VT_I4:
        if (convertTo(value, VT_I4, v)) {
            Integer = v.lVal;
            IntegerStatus = kPresent;
        }
        break;
    case VT_R8:
        if (convertTo(value, VT_R8, v)) {
            Double = v.dblVal;
            DoubleStatus = kPresent;
        }
        break;
    case VT_CY:
        // Money and dates differ from the other types: a failed conversion is stored as a present
        // zero. The text "abc" gives money 0 here, but a NULL slot under VT_R8.
        if (!convertTo(value, VT_CY, v)) {
            v.Clear();
            v.vt = VT_CY;
            v.cyVal.int64 = 0;
        }
        Currency = v;
        CurrencyStatus = kPresent;
        break;
    case VT_DATE:
        if (!convertTo(value, VT_DATE, v)) {
            // Both the type and the number are set by hand, since after Clear the variant is
            // VT_EMPTY and could not stand as a date in the slot.
            v.Clear();
            v.vt = VT_DATE;
            v.date = 0;
        }
        Date = v;
        DateStatus = kPresent;
        break;
    case VT_BSTR:
        if (convertTo(value, VT_BSTR, v)) {
            // The cut is silent: a text of 600 characters loses its last 89.
            Text = BstrToQString(v.bstrVal).left(511);
            TextStatus = kPresent;
        }
        break;
    case VT_BOOL:
        if (convertTo(value, VT_BOOL, v)) {
            // Yes/no shares the integer slot, with true as -1 like VARIANT_TRUE. DB_ParamSaveValue
            // changes it to 1 afterwards, so a change here reaches the parameters too.
            Integer = v.boolVal ? -1 : 0;
            IntegerStatus = kPresent;
        }
        break;
    default: break;
    }
}

void DB_TYPED_VALUE::GetVariant(unsigned short type, COleVariant& result, bool) const
{
    // The cleared result is what a code without a slot returns, VT_EMPTY. Callers can tell it from
    // VT_NULL, which means that the slot exists but holds nothing.
    result.Clear();
    // Besides testing the status, this writes VT_NULL into the result, so the cases below need no
    // branch for a missing value.
    auto present = [&](DBSTATUS status) {
        if (status == kNull)
            result = COleVariant::Null();
        return status != kNull;
    };
    switch (type) {
    case VT_I4:
        if (present(IntegerStatus))
            result = COleVariant(LONG(Integer));
        break;
    case VT_R8:
        if (present(DoubleStatus))
            result = COleVariant(Double);
        break;
    case VT_CY:
        if (present(CurrencyStatus))
            result = Currency;
        break;
    case VT_DATE:
        if (present(DateStatus))
            result = Date;
        break;
    case VT_BSTR:
        if (present(TextStatus))
            result = COleVariant(Text.toQString());
        break;
    case VT_BOOL:
        // Any nonzero integer reads as true, so the -1 written for facts and the 1 written for
        // parameters both come back as the same yes.
        if (present(IntegerStatus))
            result = COleVariant(short(Integer != 0 ? -1 : 0), VT_BOOL);
        break;
    default: break;
    }
}

void DB_TYPED_VALUE::Bind(oledb::Command& cmd, int first) const
{
    // Date and money are sent as variants with an explicit status, so an empty variant in an
    // unused slot goes out as NULL. The other three slots choose between SetNull and a typed
    // setter.
    auto status = [](DBSTATUS s) { return s == kNull ? oledb::DBSTATUS_S_ISNULL : oledb::DBSTATUS_S_OK; };
    if (IntegerStatus == kNull)
        cmd.SetNull(first);
    else
        cmd.SetI4(first, qint32(Integer));
    if (TextStatus == kNull)
        cmd.SetNull(first + 1);
    else
        cmd.SetWStr(first + 1, Text, 1024);
    if (DoubleStatus == kNull)
        cmd.SetNull(first + 2);
    else
        cmd.SetR8(first + 2, Double);
    cmd.SetVariant(first + 3, Date, status(DateStatus));
    cmd.SetVariant(first + 4, Currency, status(CurrencyStatus));
}

void DB_TYPED_VALUE::Read(const oledb::Rowset& rs, int first)
{
    auto status = [&](int column) { return rs.GetStatus(column) == oledb::DBSTATUS_S_ISNULL ? kNull : kPresent; };
    IntegerStatus = status(first);
    // A NULL column is set to zero instead of being left alone, because one object reads many
    // records and would otherwise keep the number of the record before.
    Integer = IntegerStatus == kNull ? 0 : rs.GetI4(first);
    TextStatus = status(first + 1);
    if (TextStatus == kNull)
        Text.clear();
    else
        Text = rs.GetWStr(first + 1, 1024);
    DoubleStatus = status(first + 2);
    Double = DoubleStatus == kNull ? 0.0 : rs.GetR8(first + 2);
    DateStatus = status(first + 3);
    DB_ReadVariant(rs, first + 3, Date);
    CurrencyStatus = status(first + 4);
    DB_ReadVariant(rs, first + 4, Currency);
}

// --- FACT_INFO -----------------------------------------------------------------------------------

bool FACT_INFO::DB_Update(const FullElementType& owner)
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_fact_update} ?,?,?,?,?,?,?,?,?"));
        bindFactKey(cmd, owner, ID, Date);
        DB_TYPED_VALUE value;
        // Type decides the slot, whatever type Value has. With Type VT_R8 the text "2" is sent as
        // the double 2, and a VT_NULL value sends five NULLs.
        value.SetVariant(Type, Value);
        // The key takes parameters 1 to 4, so the slots take 5 to 9, which makes up the nine
        // markers of the command.
        value.Bind(cmd, 5);
        cmd.Execute();
        return true;
    });
}

bool FACT_INFO::DB_DeleteValue(const FullElementType& owner)
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_fact_delete} ?,?,?,?"));
        bindFactKey(cmd, owner, ID, Date);
        cmd.Execute();
        return true;
    });
}

AddResult FACT_INFO::DB_CreateName(ElementType kind, long subtype)
{
    // The save works on a copy, so ID changes only after success. Parameter 1 is the procedure's
    // return value, which is why the fields start at 2.
    long id = ID;
    const bool ok =
        DB_RunSave(QStringLiteral("{? = call bp_fact_addname} ?, ?, ?, ?, ?, ?, ?"), id, [&](oledb::Command& cmd) {
            cmd.SetI4(2, qint32(kind));
            cmd.SetWStr(3, Name, 512);
            cmd.SetI2(4, qint16(Type));
            cmd.SetI4(5, qint32(subtype));
            cmd.SetI4(6, qint32(RefKind), true);
            cmd.SetI4(7, qint32(RefExtra), true);
            cmd.SetWStr(8, Text, 512, true);
        });
    if (!ok)
        return AddResultFailed;
    ID = id;
    return AddResultAdded;
}

bool FACT_INFO::DB_DeleteName(ElementType kind, long id)
{
    return DB_ExecProcId2(u"{call bp_fact_deletename} ?, ?", long(kind), id);
}

bool FACT_INFO::DB_Rename(ElementType kind, long id, const QString& name)
{
    return DB_RenameOfKind(u"{call bp_fact_rename} ?, ?, ?", kind, id, name);
}

// Serves fact names and parameter names alike. The command must take kind, id and name in this
// order.
bool DB_RenameOfKind(const char16_t* command, ElementType kind, long id, const QString& name)
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QString::fromUtf16(command));
        cmd.SetI4(1, qint32(kind));
        cmd.SetI4(2, qint32(id));
        cmd.SetWStr(3, name.left(255), 512);
        cmd.Execute();
        return true;
    });
}

// --- row sources ---------------------------------------------------------------------------------

bool DBC_FACTS::QueryFacts(FullElementType owner, const COleDateTime& date)
{
    // The kind selects the command and is not sent as a parameter. An unsupported kind ends here,
    // with no call to OnRow.
    const char16_t* command = factsCommand(owner.Type);
    if (!command) {
        DB_ReportNotForKind(owner.Type);
        return false;
    }
    FACT_INFO row;
    DB_TYPED_VALUE value;
    COleVariant cell;
    return DB_RunRowQuery(
        QString::fromUtf16(command),
        [&](oledb::Command& cmd) {
            // Extra comes before ID here, the reverse of the order in DB_ParamsLoad.
            cmd.SetI4(1, qint32(owner.Extra));
            cmd.SetI4(2, qint32(owner.ID));
            cmd.SetVariant(3, dateVariant(date));
        },
        [&](const oledb::Rowset& rs) {
            // The reset matters for Text, which is read only when its column is not NULL; without
            // it the captions of an earlier fact would stay.
            row = FACT_INFO();
            row.ID = rs.GetI4(1);
            rs.GetWStr(2, row.Name);
            row.Type = (unsigned short)rs.GetI2(3);
            DB_ReadVariant(rs, 4, cell);
            // A NULL day becomes date 0.0 with a valid status, so the status does not show that
            // the day was missing.
            row.Date = rs.GetStatus(4) == oledb::DBSTATUS_S_ISNULL ? COleDateTime(0.0) : COleDateTime(cell);
            value.Read(rs, 5);
            row.RefKind = rs.GetStatus(10) == oledb::DBSTATUS_S_ISNULL ? 0 : rs.GetI4(10);
            row.RefExtra = rs.GetStatus(11) == oledb::DBSTATUS_S_ISNULL ? 0 : rs.GetI4(11);
            if (rs.GetStatus(12) != oledb::DBSTATUS_S_ISNULL)
                rs.GetWStr(12, row.Text);
            // Needs both row.Type and the slots, so it must follow the reads of columns 3 and 5 to
            // 9.
            value.GetVariant(row.Type, row.Value);
            OnRow(row);
        });
}

// The rows carry no type code, so the caller passes the fact's type. Column 1 is the day and
// columns 2 to 6 are the slots; a type that differs from the stored one picks an empty slot and
// gives VT_NULL.
bool DBC_FACT_HISTORY::QueryHistory(FullElementType owner, long factId, unsigned short type)
{
    DB_TYPED_VALUE value;
    COleVariant cell, result;
    COleDateTime date;
    return DB_RunRowQuery(
        QStringLiteral("{call bp_fact_history} ?, ?, ?"),
        [&](oledb::Command& cmd) {
            cmd.SetI4(1, qint32(owner.Type));
            cmd.SetI4(2, qint32(factId));
            cmd.SetI4(3, qint32(owner.ID));
        },
        [&](const oledb::Rowset& rs) {
            DB_ReadVariant(rs, 1, cell);
            date = COleDateTime(cell);
            value.Read(rs, 2);
            value.GetVariant(type, result);
            OnRow(date, result);
        });
}
