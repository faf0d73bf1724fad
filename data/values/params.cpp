/*
 * Loads and changes the undated parameters of elements and builds the texts that show their types
 * and values. Loading picks a procedure by element kind, reads each value through DB_TYPED_VALUE
 * and then makes the two texts from the finished record. Saving runs the other way, from the
 * variant to the slots, but with a parameter order of its own. References are shown through a
 * namer kept in the context, which has to be installed before the texts are made, since they are
 * not rebuilt when it changes.
 */
#include "data/values/params.h"

#include "base/foundation/datetext.h"
#include "base/foundation/texts.h"
#include "data/session/executors.h"
#include "data/session/rowquery.h"
#include "platform/core/context.h"

namespace {

// The namer the program installed in the context (none: reference parameters keep their kind).
struct ParamNamerHook {
    // Empty until DB_SetParamElementNamer is called. Calling an empty std::function throws, so
    // each use tests it first.
    ParamElementNamer namer;
};

// Returns a reference, so the same function serves to install the namer and to call it; in
// namer()(...) the first pair of parentheses fetches it and the second runs it.
ParamElementNamer& namer()
{
    return zemState<ParamNamerHook>().namer;
}

// The strings that name the value types, the default yes/no captions and a missing value.
enum : unsigned {
    IDS_PARAM_TYPE_INTEGER = 47200,
    IDS_PARAM_TYPE_DOUBLE = 22247,
    IDS_PARAM_TYPE_MONEY = 22248,
    IDS_PARAM_TYPE_DATE = 22249,
    IDS_PARAM_TYPE_TEXT = 22250,
    IDS_PARAM_TYPE_YES_NO = 22251,
    IDS_DEFAULT_CAPTIONS = 22241,
    IDS_PARAM_NOT_SET = 23246,
};

// Gives an empty string for a code without a name, which CreateTypeText takes as a sign to keep
// the text it has.
QString typeName(unsigned short type)
{
    switch (type) {
    case VT_I4: return extLoadText(IDS_PARAM_TYPE_INTEGER);
    case VT_R8: return extLoadText(IDS_PARAM_TYPE_DOUBLE);
    case VT_CY: return extLoadText(IDS_PARAM_TYPE_MONEY);
    case VT_DATE: return extLoadText(IDS_PARAM_TYPE_DATE);
    case VT_BSTR: return extLoadText(IDS_PARAM_TYPE_TEXT);
    case VT_BOOL: return extLoadText(IDS_PARAM_TYPE_YES_NO);
    default: return {};
    }
}

// The kinds a reference parameter can refer to (reference kind = element kind + 1), each with the
// string that names it; the other kinds have no name.
constexpr struct {
    // The shift by one keeps 0 free for a plain integer: a reference to element kind 2 is stored
    // as 3.
    long refKind;
    unsigned name;
} kReferenceKindNames[] = {
    {1, 49600},  {2, 49601},  {3, 49602},  {4, 49603},  {5, 23194},  {6, 49604},  {7, 49605},
    {8, 49606},  {9, 49607},  {15, 49608}, {17, 49609}, {18, 49610}, {20, 49611}, {26, 49612},
    {27, 23207}, {28, 23208}, {29, 23188}, {30, 23195}, {46, 49613},
};

// Returns an empty string when the table has no entry, as for 19, and the caller then stays with
// the plain integer name.
QString referenceKindName(long refKind)
{
    for (const auto& kind : kReferenceKindNames)
        if (kind.refKind == refKind)
            return extLoadText(kind.name);
    return {};
}

// Each command takes the element's ID and Extra, so one binder fits them all. A new kind needs
// only a case here, provided that its procedure returns the twelve columns DB_ParamsLoad reads.
const char16_t* loaderCommand(ElementType kind)
{
    switch (int(kind)) {
    case 0: return u"{call bp_folder_params} ?, ?";
    case 1: return u"{call bp_account_params} ?, ?";
    case 2: return u"{call bp_agent_params} ?, ?";
    case 3: return u"{call bp_entity_params} ?, ?";
    case 4: return u"{call bp_misc_params} ?, ?";
    case 5: return u"{call bp_binder_params} ?, ?";
    case 6: return u"{call bp_template_params} ?, ?";
    case 7: return u"{call pp_mtdcode_params} ?, ?";
    case 9: return u"{call bp_operation_params} ?, ?";
    case 10: return u"{call bp_journal_params} ?, ?";
    case 11: return u"{call bp_database_params} ?, ?";
    case 14: return u"{call bp_form_params} ?, ?";
    case 16: return u"{call bp_series_params} ?, ?";
    case 20: return u"{call bp_recipe_params} ?, ?";
    case 21: return u"{call bp_recipentry_params} ?, ?";
    case 23: return u"{call pp_pjournal_params} ?, ?";
    default: return nullptr;
    }
}

} // namespace

// Replaces any earlier namer; passing an empty function removes it.
void DB_SetParamElementNamer(ParamElementNamer n)
{
    namer() = std::move(n);
}

void PARAM_INFO::CreateTypeText()
{
    // Codes outside 3 to 11 leave TypeText as it was. So do 4, 9 and 10 inside the range, because
    // typeName has no text for them.
    if (Type < 3 || Type > 11)
        return;
    if (const QString name = typeName(Type); !name.isEmpty())
        TypeText = name;
    // The text is refined in steps, from the type name to the kind referred to and then to the
    // enumeration. Each step overwrites only when it found a name, so a failed lookup keeps the
    // more general text.
    if (Type == VT_I4 && RefKind != 0 && RefKind >= 0 && RefKind <= 47) {
        if (const QString kind = referenceKindName(RefKind); !kind.isEmpty())
            TypeText = kind;
        QString enumName;
        // Asks for the enumeration itself, with RefExtra as its id. CreateValueText asks for one
        // of its values instead, as kind 17 with RefExtra as the extra.
        if (RefKind == 18 && namer() && namer()(18, RefExtra, 0, enumName))
            TypeText = enumName;
    }
}

void PARAM_INFO::CreateValueText()
{
    ValueText.clear();
    // Must come before the comparison with Type, which VT_NULL would fail, leaving an empty text
    // in place of the words for a missing value.
    if (Value.vt == VT_NULL) {
        ValueText = extLoadText(IDS_PARAM_NOT_SET);
        return;
    }
    // The cases below read the union member that belongs to Type, so a variant of another type
    // must stop here; otherwise a string pointer could be read as a number.
    if (Value.vt != Type)
        return;
    switch (Type) {
    case VT_I4:
        if (RefKind != 0) {
            QString name;
            // RefKind 3 with value 40 asks for kind 2, id 40, extra 0. When nothing is named the
            // text stays empty and the bare id is not shown.
            if (namer() && namer()(RefKind - 1, Value.lVal, RefKind - 1 == 17 ? RefExtra : 0, name))
                ValueText = name;
        } else {
            ValueText = QString::number(Value.lVal);
        }
        break;
    // Fifteen significant digits are what a double keeps of a decimal number, so 0.1 shows as 0.1
    // and not as 0.10000000000000001.
    case VT_R8: ValueText = QString::asprintf("%.15g", Value.dblVal); break;
    case VT_CY: ValueText = Value.ToString(1033); break;
    case VT_DATE: ValueText = extFormatDateTime(COleDateTime(Value.date)); break;
    case VT_BSTR: ValueText = BstrToQString(Value.bstrVal); break;
    case VT_BOOL: {
        const QString captions = Text.isEmpty() ? extLoadText(IDS_DEFAULT_CAPTIONS) : Text.toQString();
        const QStringList lines = captions.split(u'\n');
        // QStringList::value gives an empty string for a missing line, so captions with a single
        // line show nothing for false instead of failing.
        ValueText = Value.boolVal ? lines.value(0) : lines.value(1);
        break;
    }
    default: break;
    }
}

// Columns 1 to 6 describe the parameter, 7 to 11 are the five slots and 12 holds the captions.
// Rows are appended as they arrive, so after a false result the vector may already hold some of
// them.
bool DB_ParamsLoad(const FullElementType& owner, std::vector<PARAM_INFO>& into)
{
    const char16_t* command = loaderCommand(owner.Type);
    if (!command) {
        DB_ReportNotForKind(owner.Type);
        return false;
    }
    DB_TYPED_VALUE value;
    return DB_RunRowQuery(
        QString::fromUtf16(command),
        [&](oledb::Command& cmd) {
            cmd.SetI4(1, qint32(owner.ID));
            cmd.SetI4(2, qint32(owner.Extra));
        },
        [&](const oledb::Rowset& rs) {
            auto orZero = [&](int column) {
                return rs.GetStatus(column) == oledb::DBSTATUS_S_ISNULL ? 0 : long(rs.GetI4(column));
            };
            // The reference is good only until the next emplace_back, which may move the records;
            // it must not be kept beyond this row.
            PARAM_INFO& p = into.emplace_back();
            p.ElementID = orZero(1);
            p.ParamID = rs.GetI4(2);
            rs.GetWStr(3, p.Name);
            p.Type = (unsigned short)rs.GetI2(4);
            p.RefKind = orZero(5);
            p.RefExtra = orZero(6);
            // A NULL in column 1 was read as element 0, which means that the name exists but the
            // element has no value for it.
            p.HasValue = p.ElementID != 0;
            value.Read(rs, 7);
            if (rs.GetStatus(12) != oledb::DBSTATUS_S_ISNULL)
                rs.GetWStr(12, p.Text);
            value.GetVariant(p.Type, p.Value);
            // A type code without a slot gives VT_EMPTY; as VT_NULL it is shown with the text for
            // a missing value instead of an empty one.
            if (p.Value.vt == VT_EMPTY)
                p.Value = COleVariant::Null();
            // The texts are built from Value, Type, RefKind, RefExtra and Text, so they come after
            // all the reads.
            p.CreateValueText();
            p.CreateTypeText();
        });
}

// The record itself is not changed. After a save with a new Value, ValueText and HasValue still
// say what they said before.
bool DB_ParamSaveValue(DB_PARAM_INFO& info)
{
    DB_TYPED_VALUE value;
    value.SetVariant(info.Type, info.Value);
    // SetVariant gives true as -1, so here -1 becomes 1 and 0 stays 0. The status test leaves a
    // NULL slot alone.
    if (info.Type == VT_BOOL && value.IntegerStatus == DB_TYPED_VALUE::kPresent)
        value.Integer = value.Integer != 0 ? 1 : 0; // parameters keep true as 1
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_param_changevalue} ?,?,?,?,?,?,?,?"));
        cmd.SetI4(1, qint32(info.Kind));
        cmd.SetI4(2, qint32(info.ParamID));
        cmd.SetI4(3, qint32(info.ElementID));
        // The slots in this call's order: integer, double, date, money, text.
        if (value.IntegerStatus == DB_TYPED_VALUE::kNull)
            cmd.SetNull(4);
        else
            cmd.SetI4(4, qint32(value.Integer));
        // Text goes to parameter 8, not next to the integer. DB_TYPED_VALUE::Bind puts it second,
        // so it cannot replace these lines.
        if (value.TextStatus == DB_TYPED_VALUE::kNull)
            cmd.SetNull(8);
        else
            cmd.SetWStr(8, value.Text, 1024);
        if (value.DoubleStatus == DB_TYPED_VALUE::kNull)
            cmd.SetNull(5);
        else
            cmd.SetR8(5, value.Double);
        auto status = [](DBSTATUS s) {
            return s == DB_TYPED_VALUE::kNull ? oledb::DBSTATUS_S_ISNULL : oledb::DBSTATUS_S_OK;
        };
        cmd.SetVariant(6, value.Date, status(value.DateStatus));
        cmd.SetVariant(7, value.Currency, status(value.CurrencyStatus));
        cmd.Execute();
        return true;
    });
}

bool DB_ParamDeleteValue(DB_PARAM_INFO& info)
{
    // A failed call returns before Value is touched, so the record goes on showing what it held.
    if (!DB_ExecProcId3(u"{call bp_param_deletevalue} ?, ?, ?", long(info.Kind), info.ParamID, info.ElementID))
        return false;
    info.Value = COleVariant::Null();
    return true;
}

AddResult DB_ParamAddName(DB_PARAM_INFO& info, const QString*)
{
    // The new id reaches the record only after success; on failure both ParamID and the texts stay
    // as they were.
    long id = info.ParamID;
    const bool ok = DB_RunSave(QStringLiteral("{? = call bp_param_addname} ?,?,?,?,?,?,?"), id, [&](oledb::Command& cmd) {
        cmd.SetI4(2, qint32(info.Kind));
        cmd.SetWStr(3, info.Name, 512);
        cmd.SetI2(4, qint16(info.Type));
        cmd.SetI4(5, qint32(info.Subtype));
        cmd.SetI4(6, qint32(info.RefKind), true);
        cmd.SetI4(7, qint32(info.RefExtra), true);
        cmd.SetWStr(8, info.Text, 512, true);
    });
    if (!ok)
        return AddResultFailed;
    info.ParamID = id;
    info.CreateValueText();
    info.CreateTypeText();
    return AddResultAdded;
}

bool DB_ParamDeleteName(ElementType kind, long paramId)
{
    return DB_ExecProcId2(u"{call bp_param_deletename} ?, ?", long(kind), paramId);
}

// Shares the helper of the fact names, and with it the cut to 255 characters.
bool DB_ParamRename(ElementType kind, long paramId, const QString& name)
{
    return DB_RenameOfKind(u"{call bp_param_rename} ?, ?, ?", kind, paramId, name);
}
